// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The raw socket operations of the network steps, behind one interface so a
// fake can split reads and report would-block wherever a test wants.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace qvl {

constexpr int kNoSocket = -1;

// Counts returned by Send and Receive; negative values are these outcomes.
constexpr long kIoError = -1;
constexpr long kIoWouldBlock = -2;

enum class ConnectOutcome { coConnected, coInProgress, coFailed };

// A socket Open made, or why there is none (the errno of the failed call).
struct OpenedSocket {
  int socket = kNoSocket;
  int error = 0;
};

class SocketIo {
 public:
  virtual ~SocketIo() = default;
  // A TCP stream socket of family (AF_INET or AF_INET6).
  virtual OpenedSocket Open(int family) = 0;
  // Applies the fixed option set (see ConfigureSocket).
  [[nodiscard]] virtual bool Configure(int socket) = 0;
  [[nodiscard]] virtual bool SetNonBlocking(int socket) = 0;
  virtual ConnectOutcome Connect(int socket, const sockaddr* peer, socklen_t length) = 0;
  // After the socket became writable: true when the pending connect failed
  // (refused, unreachable), so a refusal is seen at once.
  virtual bool ConnectFailed(int socket) = 0;
  // Zero-wait readiness: 1 ready, 0 not ready, -1 error.
  virtual int PollReadable(int socket) = 0;
  virtual int PollWritable(int socket) = 0;
  // True when the peer has shut down its sending side, so nothing beyond
  // the bytes already waiting can arrive.
  virtual bool PeerShutDown(int socket) = 0;
  // Byte count, or kIoError / kIoWouldBlock. Receive returns 0 when the peer
  // closed and nothing is pending.
  virtual long Send(int socket, const char* data, long length) = 0;
  virtual long Receive(int socket, char* buffer, long length, bool peek) = 0;
  virtual void Close(int socket) = 0;
  // True when Send and Receive on a socket that is not ready say
  // kIoWouldBlock, so a step may simply try them: one system call where
  // asking first costs two. A fake that models readiness only through the
  // polls keeps false.
  virtual bool ReportsWouldBlock() const { return false; }
};

// The real, non-blocking POSIX sockets. Stateless, so one instance serves
// every crawl.
SocketIo& SystemSocketIo();

}  // namespace qvl
