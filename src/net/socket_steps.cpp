// The data steps: each moves what the socket allows right now and returns.
#include <algorithm>

#include "net/host_lookup.h"
#include "net/socket.h"

namespace qvl {
namespace {

bool Stopped(const NetContext& net, std::uint32_t last_activity) {
  return TimedOutSince(*net.settings, last_activity) || NetCancelled(*net.settings);
}

// Takes the header (or what came of it) off the socket after peeking it.
long TakeBytes(SocketIo& io, int socket, char* buffer, long count) {
  long got = io.Receive(socket, buffer, count, false);
  return got < 0 ? 0 : got;
}

}  // namespace

int SendStep(const NetContext& net, int socket, const char* data, int length, int& sent, int piece,
             std::uint32_t& last_activity) {
  if (Stopped(net, last_activity)) return 0;
  if (sent >= length) return 1;
  SocketIo& io = *net.io;
  for (;;) {
    int writable = io.PollWritable(socket);
    if (writable < 0) return 0;
    if (writable == 0) return 3;
    long n = io.Send(socket, data + sent, std::min(piece, length - sent));
    last_activity = NetNow(*net.settings);
    if (n == kIoWouldBlock) return 3;
    if (n < 0) return 0;
    sent += static_cast<int>(n);
    if (sent >= length) return 1;
  }
}

int ReceiveHeaderStep(const NetContext& net, int socket, char* buffer, int size, int& seen, int piece,
                      HeaderEndFinder finder, std::uint32_t& last_activity) {
  if (Stopped(net, last_activity)) return 0;
  int window = std::min(size - 1, piece);
  if (window <= 0) return 0;
  SocketIo& io = *net.io;
  int readable = io.PollReadable(socket);
  if (readable < 0) return 0;
  if (readable == 0) return 3;
  long peeked = io.Receive(socket, buffer, window, true);
  if (peeked == kIoWouldBlock) return 3;
  if (peeked < 0) return 0;
  if (peeked == 0) {
    buffer[0] = '\0';
    return 2;
  }
  int count = static_cast<int>(peeked);
  const bool grown = count > seen;
  if (grown) {
    last_activity = NetNow(*net.settings);
    seen = count;
  }
  // The bytes a call has already searched in vain are not searched again
  // while a slow peer keeps them waiting.
  int end = grown ? finder(buffer, count) : 0;
  if (end <= 0 || end > count) {
    // A header that cannot end inside the buffer would only wait for the
    // time-out; fail it now.
    if (count >= window) return 0;
    if (!io.PeerShutDown(socket)) return 3;
    // The rest of the header may have come just before the close, after the
    // peek above: with the close seen, a new peek holds all there is.
    if (io.Receive(socket, buffer, window, true) > count) return 3;
    long got = TakeBytes(io, socket, buffer, count);
    buffer[got] = '\0';
    return 2;
  }
  if (TakeBytes(io, socket, buffer, end) != end) return 0;
  buffer[end] = '\0';
  return 1;
}

int ReceiveStep(const NetContext& net, int socket, char* buffer, int limit, int& filled, int piece,
                std::uint32_t& last_activity) {
  if (Stopped(net, last_activity)) return 0;
  int room = std::min(limit - filled, piece);
  if (room <= 0) return 1;
  SocketIo& io = *net.io;
  int readable = io.PollReadable(socket);
  if (readable < 0) return 0;
  if (readable == 0) return 3;
  long n = io.Receive(socket, buffer + filled, room, false);
  last_activity = NetNow(*net.settings);
  if (n == kIoWouldBlock) return 3;
  if (n < 0) return 0;
  if (n == 0) return 2;
  filled += static_cast<int>(n);
  return filled == limit ? 1 : 3;
}

bool StartNetworking(const NetContext& net) {
  SetNetCancel(*net.settings, false);
  ResetLookupSlots(net);
  return true;
}

void StopNetworking(const NetContext&) {}

void CancelNetworking(const NetContext& net) { SetNetCancel(*net.settings, true); }

}  // namespace qvl
