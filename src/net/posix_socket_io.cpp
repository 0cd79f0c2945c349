// SPDX-License-Identifier: GPL-3.0-or-later
// Real sockets: non-blocking POSIX sockets polled with poll() and a zero
// time-out, so no descriptor number is ever out of reach (unlike select).
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/socket.h"
#include "net/socket_io.h"

namespace qvl {
namespace {

// poll() on one descriptor for the given events, without waiting.
short PollNow(int socket, short events) {
  pollfd entry{socket, events, 0};
  int result;
  do {
    result = ::poll(&entry, 1, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return -1;
  if (result == 0) return 0;
  return entry.revents;
}

bool WouldBlock(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

bool SetIntOption(int socket, int level, int option, int value) {
  return ::setsockopt(socket, level, option, &value, sizeof value) == 0;
}

class PosixSocketIo final : public SocketIo {
 public:
  OpenedSocket Open(int family) override {
    const int s = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? OpenedSocket{kNoSocket, errno} : OpenedSocket{s, 0};
  }

  bool Configure(int socket) override { return ConfigureSocket(socket); }

  bool SetNonBlocking(int socket) override {
    int flags = ::fcntl(socket, F_GETFL, 0);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
  }

  ConnectOutcome Connect(int socket, const sockaddr* peer, socklen_t length) override {
    if (::connect(socket, peer, length) == 0) return ConnectOutcome::coConnected;
    if (errno == EINPROGRESS || WouldBlock(errno) || errno == EINTR) return ConnectOutcome::coInProgress;
    return ConnectOutcome::coFailed;
  }

  bool ConnectFailed(int socket) override {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return true;
    return error != 0;
  }

  int PollReadable(int socket) override { return qvl::PollReadable(socket); }
  int PollWritable(int socket) override { return qvl::PollWritable(socket); }

  bool PeerShutDown(int socket) override {
    short events = PollNow(socket, POLLIN | POLLRDHUP);
    return events > 0 && (events & (POLLRDHUP | POLLHUP)) != 0;
  }

  long Send(int socket, const char* data, long length) override {
    // MSG_NOSIGNAL: a peer that has gone away must not raise SIGPIPE.
    ssize_t n = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    return (WouldBlock(errno) || errno == EINTR) ? kIoWouldBlock : kIoError;
  }

  long Receive(int socket, char* buffer, long length, bool peek) override {
    ssize_t n = ::recv(socket, buffer, static_cast<size_t>(length), peek ? MSG_PEEK : 0);
    if (n >= 0) return static_cast<long>(n);
    return (WouldBlock(errno) || errno == EINTR) ? kIoWouldBlock : kIoError;
  }

  void Close(int socket) override {
    if (socket >= 0) ::close(socket);
  }

  bool ReportsWouldBlock() const override { return true; }
};

}  // namespace

int PollReadable(int socket) {
  short events = PollNow(socket, POLLIN);
  if (events < 0 || (events & POLLNVAL) != 0) return -1;
  // A hang-up or an error is readable too: the next recv reports it.
  return (events & (POLLIN | POLLHUP | POLLERR)) != 0 ? 1 : 0;
}

int PollWritable(int socket) {
  short events = PollNow(socket, POLLOUT);
  if (events < 0 || (events & POLLNVAL) != 0) return -1;
  // As with select, a failed connect counts as writable; the caller then
  // looks at the socket's pending error.
  return (events & (POLLOUT | POLLHUP | POLLERR)) != 0 ? 1 : 0;
}

bool ConfigureSocket(int socket) {
  bool ok = true;
  ok &= SetIntOption(socket, SOL_SOCKET, SO_DEBUG, 0);
  ok &= SetIntOption(socket, SOL_SOCKET, SO_DONTROUTE, 0);
  ok &= SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, 0);
  ok &= SetIntOption(socket, SOL_SOCKET, SO_SNDBUF, 8192);
  ok &= SetIntOption(socket, SOL_SOCKET, SO_RCVBUF, 8192);
  // There is no SO_DONTLINGER here; SO_LINGER below says the same and more.
  linger hardClose{1, 0};  // closing resets the connection at once
  ok &= ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose) == 0;
  ok &= SetIntOption(socket, SOL_SOCKET, SO_KEEPALIVE, 0);
  ok &= SetIntOption(socket, SOL_SOCKET, SO_OOBINLINE, 0);
  ok &= SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 0);  // Nagle stays on
  return ok;
}

SocketIo& SystemSocketIo() {
  static PosixSocketIo io;
  return io;
}

}  // namespace qvl
