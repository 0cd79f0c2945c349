// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loopback peers, a frozen clock and a scriptable fake socket for the
// socket layer's tests. Everything talks to 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/net_settings.h"
#include "net/socket.h"
#include "net/socket_io.h"
#include "platform/clock.h"

namespace qvl::testing_support {

class FakeClock final : public TickClock {
 public:
  std::uint32_t NowMs() const override { return now; }
  std::uint32_t now = 5000;
};

// A listening socket on an ephemeral loopback port.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() { ::close(fd_); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  // Blocks until a client has connected; the kernel has completed the
  // handshake already when a test calls this after ConnectStep returned 1.
  int Accept() { return ::accept(fd_, nullptr, nullptr); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
inline int ClosedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline void SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Calls step until it stops asking to be called again, pausing a
// millisecond between calls; gives up (returning Again) after a few seconds
// so a fault cannot hang the test run.
template <typename Step>
StepResult StepUntilSettled(Step step) {
  for (int i = 0; i < 5000; ++i) {
    const StepResult result = step();
    if (result != StepResult::Again) return result;
    ::poll(nullptr, 0, 1);
  }
  return StepResult::Again;
}

// The header finder of the tests: the first "\r\n\r\n".
inline int FindCrlfCrlf(const char* bytes, int count) {
  for (int i = 0; i + 4 <= count; ++i) {
    if (std::memcmp(bytes + i, "\r\n\r\n", 4) == 0) return i + 4;
  }
  return 0;
}

// A socket that does what the test sets up and records what it was asked.
class FakeSocketIo final : public SocketIo {
 public:
  OpenedSocket Open(int family) override {
    openedFamily = family;
    if (openFailures > 0) {
      --openFailures;
      return {kNoSocket, openError};
    }
    return {nextSocket, 0};
  }
  bool Configure(int) override { return configureOk; }
  bool SetNonBlocking(int) override { return true; }
  ConnectOutcome Connect(int, const sockaddr* peer, socklen_t length) override {
    if (peer->sa_family == AF_INET && length == sizeof connectedTo) std::memcpy(&connectedTo, peer, length);
    return connectOutcome;
  }
  bool ConnectFailed(int) override { return connectFailed; }
  int PollReadable(int) override { return readable; }
  int PollWritable(int) override { return writable; }
  bool PeerShutDown(int) override {
    if (!arrivesWithClose.empty()) {
      incoming += arrivesWithClose;
      arrivesWithClose.clear();
      peerShutDown = true;
    }
    return peerShutDown;
  }
  long Send(int, const char* data, long length) override {
    long n = length;
    if (sendBudget >= 0 && n > sendBudget) n = sendBudget;
    if (n <= 0) return kIoWouldBlock;
    if (sendBudget >= 0) sendBudget -= n;
    sendSizes.push_back(n);
    sent.append(data, static_cast<std::size_t>(n));
    return n;
  }
  long Receive(int, char* buffer, long length, bool peek) override {
    if (receiveError) return kIoError;
    long n = std::min(length, static_cast<long>(incoming.size()));
    if (!peek && takeLimit >= 0) n = std::min(n, takeLimit);
    if (n == 0) return peerShutDown ? 0 : kIoWouldBlock;
    std::memcpy(buffer, incoming.data(), static_cast<std::size_t>(n));
    if (!peek) incoming.erase(0, static_cast<std::size_t>(n));
    return n;
  }
  void Close(int socket) override { closed.push_back(socket); }

  int nextSocket = 42;
  int openedFamily = AF_UNSPEC;
  int openFailures = 0;
  int openError = EMFILE;  // why a failed open failed
  bool configureOk = true;
  ConnectOutcome connectOutcome = ConnectOutcome::coInProgress;
  bool connectFailed = false;
  int readable = 0;
  int writable = 0;
  bool peerShutDown = false;
  std::string incoming;  // bytes waiting to be received
  // Bytes the peer sends and then closes, just as the step asks about the close.
  std::string arrivesWithClose;
  bool receiveError = false;
  long takeLimit = -1;   // most bytes one plain receive hands over; -1 no limit
  long sendBudget = -1;  // bytes accepted before the socket is full; -1 unlimited
  sockaddr_in connectedTo{};
  std::vector<long> sendSizes;
  std::string sent;
  std::vector<int> closed;
};

}  // namespace qvl::testing_support
