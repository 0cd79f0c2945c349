// SPDX-License-Identifier: GPL-3.0-or-later
// The data steps: each moves what the socket allows right now and returns.
#include <algorithm>
#include <cstring>

#include "net/host_lookup.h"
#include "net/socket.h"

namespace qvl {
namespace {

bool Stopped(const NetContext& net, std::uint32_t lastActivity) {
  return TimedOutSince(*net.settings, lastActivity) || NetCancelled(*net.settings);
}

// Takes the header (or what came of it) off the socket after peeking it.
long TakeBytes(SocketIo& io, int socket, char* buffer, long count) {
  long got = io.Receive(socket, buffer, count, false);
  return got < 0 ? 0 : got;
}

}  // namespace

StepResult SendStep(const NetContext& net, int socket, const char* data, int length, int& sent, int piece,
                    std::uint32_t& lastActivity) {
  if (Stopped(net, lastActivity)) return StepResult::Failed;
  if (sent >= length) return StepResult::Complete;
  SocketIo& io = *net.io;
  for (;;) {
    const int writable = io.ReportsWouldBlock() ? 1 : io.PollWritable(socket);
    if (writable < 0) return StepResult::Failed;
    if (writable == 0) return StepResult::Again;
    long n = io.Send(socket, data + sent, std::min(piece, length - sent));
    if (n == kIoWouldBlock) return StepResult::Again;
    if (n < 0) return StepResult::Failed;
    // Only bytes that moved count as activity: a peer that takes none
    // times out.
    lastActivity = NetNow(*net.settings);
    sent += static_cast<int>(n);
    if (sent >= length) return StepResult::Complete;
  }
}

StepResult ReceiveHeaderStep(const NetContext& net, int socket, char* buffer, int size, int& seen, int piece,
                             HeaderEndFinder finder, std::uint32_t& lastActivity) {
  if (Stopped(net, lastActivity)) return StepResult::Failed;
  int window = std::min(size - 1, piece);
  if (window <= 0) return StepResult::Failed;
  SocketIo& io = *net.io;
  const int readable = io.ReportsWouldBlock() ? 1 : io.PollReadable(socket);
  if (readable < 0) return StepResult::Failed;
  if (readable == 0) return StepResult::Again;
  long peeked = io.Receive(socket, buffer, window, true);
  if (peeked == kIoWouldBlock) return StepResult::Again;
  if (peeked < 0) return StepResult::Failed;
  if (peeked == 0) {
    buffer[0] = '\0';
    return StepResult::PeerClosed;
  }
  int count = static_cast<int>(peeked);
  const bool grown = count > seen;
  if (grown) {
    lastActivity = NetNow(*net.settings);
    seen = count;
  }
  // The bytes a call has already searched in vain are not searched again
  // while a slow peer keeps them waiting.
  int end = grown ? finder(buffer, count) : 0;
  if (end <= 0 || end > count) {
    // A header that cannot end inside the buffer would only wait for the
    // time-out; fail it now.
    if (count >= window) return StepResult::Failed;
    if (!io.PeerShutDown(socket)) return StepResult::Again;
    // The rest of the header may have come just before the close, after the
    // peek above: with the close seen, a new peek holds all there is.
    if (io.Receive(socket, buffer, window, true) > count) return StepResult::Again;
    long got = TakeBytes(io, socket, buffer, count);
    buffer[got] = '\0';
    return StepResult::PeerClosed;
  }
  if (TakeBytes(io, socket, buffer, end) != end) return StepResult::Failed;
  buffer[end] = '\0';
  return StepResult::Complete;
}

StepResult ReadHeaderStep(const NetContext& net, int socket, char* buffer, int size, int& seen, int& extra,
                          int piece, HeaderEndFinder finder, std::uint32_t& lastActivity) {
  extra = 0;
  if (Stopped(net, lastActivity)) return StepResult::Failed;
  const int window = std::min(size - 1, piece);
  if (window <= 0 || seen >= window) return StepResult::Failed;
  SocketIo& io = *net.io;
  const int readable = io.ReportsWouldBlock() ? 1 : io.PollReadable(socket);
  if (readable < 0) return StepResult::Failed;
  if (readable == 0) return StepResult::Again;
  const long n = io.Receive(socket, buffer + seen, window - seen, false);
  if (n == kIoWouldBlock) return StepResult::Again;
  if (n < 0) return StepResult::Failed;
  if (n == 0) {
    buffer[seen] = '\0';
    return StepResult::PeerClosed;
  }
  lastActivity = NetNow(*net.settings);
  seen += static_cast<int>(n);
  const int end = finder(buffer, seen);
  if (end <= 0 || end > seen) {
    // A header that cannot end inside the buffer would only wait for the
    // time-out; fail it now.
    return seen >= window ? StepResult::Failed : StepResult::Again;
  }
  // seen < size, so the bytes after the header still fit behind the
  // terminator.
  extra = seen - end;
  std::memmove(buffer + end + 1, buffer + end, static_cast<std::size_t>(extra));
  buffer[end] = '\0';
  return StepResult::Complete;
}

StepResult ReceiveStep(const NetContext& net, int socket, char* buffer, int limit, int& filled, int piece,
                       std::uint32_t& lastActivity) {
  if (Stopped(net, lastActivity)) return StepResult::Failed;
  int room = std::min(limit - filled, piece);
  if (room <= 0) return StepResult::Complete;
  SocketIo& io = *net.io;
  const int readable = io.ReportsWouldBlock() ? 1 : io.PollReadable(socket);
  if (readable < 0) return StepResult::Failed;
  if (readable == 0) return StepResult::Again;
  long n = io.Receive(socket, buffer + filled, room, false);
  if (n == kIoWouldBlock) return StepResult::Again;
  if (n < 0) return StepResult::Failed;
  if (n == 0) return StepResult::PeerClosed;
  lastActivity = NetNow(*net.settings);
  filled += static_cast<int>(n);
  return filled == limit ? StepResult::Complete : StepResult::Again;
}

}  // namespace qvl
