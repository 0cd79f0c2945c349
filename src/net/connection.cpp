// SPDX-License-Identifier: GPL-3.0-or-later
// The connection state machine: resolve, create and configure the socket,
// start a non-blocking connect and wait until the socket is writable.
#include <cerrno>
#include <cstring>
#include <string>

#include "net/host_cache.h"
#include "net/http_response.h"
#include "net/ip_address.h"
#include "net/socket.h"
#include "net/tls_socket_io.h"

namespace qvl {
namespace {

StepResult Fail(NetConnection& c) {
  CloseConnection(c);
  c.state = ConnectionState::csFailed;
  return StepResult::Failed;
}

StepResult FailWith(NetConnection& c, TransferError failure, std::string reason) {
  c.failure = failure;
  c.failureReason = std::move(reason);
  return Fail(c);
}

// A cached address that no longer answers may be an old one: the name is
// looked up afresh once before the connection fails.
StepResult FailConnect(NetConnection& c) {
  if (!c.lookup.fromCache || c.net->cache == nullptr || NetCancelled(*c.net->settings)) return Fail(c);
  CloseConnection(c);
  c.net->cache->Forget(c.lookup.name);
  const std::string name = c.lookup.name;
  StartLookup(c.lookup, *c.net, name.c_str(), c.progress);
  c.state = ConnectionState::csResolving;
  return StepResult::Again;
}

StepResult BeginHandshake(NetConnection& c) {
  if (c.net->tls == nullptr)
    return FailWith(c, TransferError::teTlsFailed, "TLS handshake failed: TLS is not available");
  if (!c.net->tls->Secure(c.socket, c.tlsHost.c_str())) {
    return FailWith(c, TransferError::teTlsFailed,
                    "TLS handshake failed: cannot set up TLS for " + c.tlsHost);
  }
  c.lastActivity = NetNow(*c.net->settings);
  c.state = ConnectionState::csHandshaking;
  return StepResult::Again;
}

// Plain connections are ready; secure ones tunnel and shake hands first.
StepResult AfterTcpConnected(NetConnection& c) {
  if (c.tlsHost.empty()) {
    c.state = ConnectionState::csConnected;
    return StepResult::Complete;
  }
  if (c.tunnelTarget.empty()) return BeginHandshake(c);
  c.tunnelRequest = "CONNECT " + c.tunnelTarget + " HTTP/1.1\r\nHost: " + c.tunnelTarget + "\r\n\r\n";
  c.tunnelDone = 0;
  c.lastActivity = NetNow(*c.net->settings);
  c.state = ConnectionState::csTunnelSending;
  return StepResult::Again;
}

StepResult EnterConnected(NetConnection& c) {
  FormatIpAddress(c.addresses.items[c.addressIndex], c.peerText, sizeof c.peerText);
  if (c.progress != nullptr) {
    c.progress->text = c.peerText;
    c.progress->port = c.port;
  }
  ReportProgress(c.progress, ProgressStatus::psConnected);
  return AfterTcpConnected(c);
}

bool StoppedSince(const NetConnection& c, std::uint32_t tick) {
  return NetCancelled(*c.net->settings) || TimedOutSince(*c.net->settings, tick);
}

StepResult TunnelSendStep(NetConnection& c) {
  const StepResult result =
      SendStep(*c.net, c.socket, c.tunnelRequest.data(), static_cast<int>(c.tunnelRequest.size()),
               c.tunnelDone, kSendPiece, c.lastActivity);
  if (result == StepResult::Failed) return Fail(c);
  if (result == StepResult::Complete) {
    c.tunnelDone = 0;
    c.state = ConnectionState::csTunnelReading;
  }
  return StepResult::Again;
}

StepResult TunnelReadStep(NetConnection& c) {
  const StepResult result = ReceiveHeaderStep(*c.net, c.socket, c.tunnelReply, sizeof c.tunnelReply,
                                              c.tunnelDone, kReceivePiece, FindHeaderEnd, c.lastActivity);
  if (result == StepResult::Again) return StepResult::Again;
  if (result == StepResult::Failed && StoppedSince(c, c.lastActivity)) return Fail(c);
  const int status = result == StepResult::Complete
                         ? ParseStatusCode(c.tunnelReply, static_cast<int>(std::strlen(c.tunnelReply)))
                         : 0;
  if (status < 200 || status > 299) {
    std::string reason = "proxy refused the tunnel to " + c.tunnelTarget;
    if (status != 0) reason += ": HTTP " + std::to_string(status);
    return FailWith(c, TransferError::teTunnelRefused, std::move(reason));
  }
  return BeginHandshake(c);
}

StepResult HandshakeStep(NetConnection& c) {
  if (StoppedSince(c, c.lastActivity)) return Fail(c);
  TlsFailure failure = TlsFailure::None;
  std::string reason;
  switch (c.net->tls->Handshake(c.socket, failure, reason)) {
    case HandshakeResult::Done:
      c.state = ConnectionState::csConnected;
      return StepResult::Complete;
    case HandshakeResult::Again:
      return StepResult::Again;
    case HandshakeResult::Failed:
      break;
  }
  const TransferError error = failure == TlsFailure::Untrusted   ? TransferError::teCertificateUntrusted
                              : failure == TlsFailure::OtherHost ? TransferError::teCertificateOtherHost
                                                                 : TransferError::teTlsFailed;
  return FailWith(c, error, std::move(reason));
}

StepResult ResolveStep(NetConnection& c) {
  const StepResult result = LookupStep(c.lookup, *c.net);
  if (result == StepResult::Complete) {
    c.addresses = c.lookup.addresses;
    c.addressIndex = 0;
    c.state = ConnectionState::csCreating;
  } else if (result == StepResult::Failed) {
    return Fail(c);
  }
  return StepResult::Again;
}

// After a failed attempt, the next of the name's addresses, if any.
StepResult TryNextAddress(NetConnection& c) {
  if (NetCancelled(*c.net->settings)) return Fail(c);
  if (c.addressIndex + 1 >= c.addresses.count) return FailConnect(c);
  CloseConnection(c);
  ++c.addressIndex;
  c.state = ConnectionState::csCreating;
  return StepResult::Again;
}

StepResult CreateStep(NetConnection& c) {
  const NetSettings& settings = *c.net->settings;
  SocketIo& io = *c.net->io;
  if (NetCancelled(settings)) return Fail(c);
  // A port beyond 16 bits would wrap around to some other server.
  if (c.port < 1 || c.port > 65535) return Fail(c);
  if (c.addressIndex >= c.addresses.count) return Fail(c);
  const IpAddress& target = c.addresses.items[c.addressIndex];
  const OpenedSocket opened = io.Open(target.family);
  c.socket = opened.socket;
  if (c.socket == kNoSocket) {
    // A family this system lacks will never open; running out of
    // descriptors passes, so that is tried again later.
    if (opened.error == EAFNOSUPPORT || opened.error == EPROTONOSUPPORT) return TryNextAddress(c);
    return StepResult::Again;
  }
  if (!io.Configure(c.socket) || !io.SetNonBlocking(c.socket)) return Fail(c);
  ReportProgress(c.progress, ProgressStatus::psConnecting);
  const socklen_t length = ToSocketAddress(target, c.port, c.peer);
  if (NetCancelled(settings)) return Fail(c);
  switch (io.Connect(c.socket, reinterpret_cast<const sockaddr*>(&c.peer), length)) {
    case ConnectOutcome::coConnected:
      return EnterConnected(c);
    case ConnectOutcome::coInProgress:
      c.startTick = NetNow(settings);
      c.state = ConnectionState::csWaiting;
      return StepResult::Again;
    case ConnectOutcome::coFailed:
      break;
  }
  return TryNextAddress(c);
}

StepResult WaitStep(NetConnection& c) {
  const NetSettings& settings = *c.net->settings;
  SocketIo& io = *c.net->io;
  // A timeout gives up just this address, whereas a cancel or a poll error below ends the whole
  // connection.
  if (TimedOutSince(settings, c.startTick)) return TryNextAddress(c);
  int writable = io.PollWritable(c.socket);
  if (NetCancelled(settings) || writable < 0) return Fail(c);
  if (writable == 0) return StepResult::Again;
  // Writable also means the connect ended in an error, e.g. a refusal.
  if (io.ConnectFailed(c.socket)) return TryNextAddress(c);
  return EnterConnected(c);
}

}  // namespace

NetConnection::~NetConnection() {
  // net stays null until a connection is started or adopted; before that there is no lookup to
  // abandon.
  if (net != nullptr) AbandonLookup(lookup, *net);
  CloseConnection(*this);
}

void CloseConnection(NetConnection& connection) {
  if (connection.socket != kNoSocket && connection.net != nullptr)
    connection.net->io->Close(connection.socket);
  // Forgetting the socket makes a second call harmless: the descriptor number may by then belong
  // to another connection and must not be closed twice.
  connection.socket = kNoSocket;
}

namespace {
// Whatever the connection was doing is let go before it serves host:port.
void RetargetConnection(NetConnection& connection, const NetContext& net, const char* host, int port,
                        ProgressEvent* progress) {
  // The old lookup and socket are let go through the old context, so this must come before net is
  // replaced.
  if (connection.net != nullptr) AbandonLookup(connection.lookup, *connection.net);
  CloseConnection(connection);
  connection.net = &net;
  connection.host = host;
  connection.port = port;
  connection.progress = progress;
  connection.peerText[0] = '\0';
}
}  // namespace

void AdoptConnection(NetConnection& connection, const NetContext& net, int socket, const char* host, int port,
                     ProgressEvent* progress) {
  RetargetConnection(connection, net, host, port, progress);
  connection.socket = socket;
  connection.state = ConnectionState::csConnected;
}

int ReleaseSocket(NetConnection& connection) {
  const int socket = connection.socket;
  connection.socket = kNoSocket;
  connection.state = ConnectionState::csFailed;
  return socket;
}

void StartConnect(NetConnection& connection, const NetContext& net, const char* host, int port,
                  ProgressEvent* progress) {
  RetargetConnection(connection, net, host, port, progress);
  connection.state = ConnectionState::csResolving;
  connection.addresses = AddressList{};
  connection.addressIndex = 0;
  connection.tlsHost.clear();
  connection.tunnelTarget.clear();
  connection.failure = TransferError::teNone;
  connection.failureReason.clear();
  StartLookup(connection.lookup, net, host, progress);
}

void RequireTls(NetConnection& connection, const char* tlsHost, int tlsPort, bool throughProxy) {
  connection.tlsHost = tlsHost;
  // The certificate names the host without an IPv6 literal's brackets.
  if (connection.tlsHost.size() > 2 && connection.tlsHost.front() == '[' &&
      connection.tlsHost.back() == ']') {
    // "[::1]" becomes "::1".
    connection.tlsHost = connection.tlsHost.substr(1, connection.tlsHost.size() - 2);
  }
  connection.tunnelTarget.clear();
  // Built from the original tlsHost, brackets included, because the port follows a colon:
  // "[::1]:443".
  if (throughProxy) connection.tunnelTarget = std::string(tlsHost) + ":" + std::to_string(tlsPort);
}

StepResult ConnectStep(NetConnection& connection) {
  switch (connection.state) {
    case ConnectionState::csResolving:
      return ResolveStep(connection);
    case ConnectionState::csCreating:
      return CreateStep(connection);
    case ConnectionState::csWaiting:
      return WaitStep(connection);
    case ConnectionState::csTunnelSending:
      return TunnelSendStep(connection);
    case ConnectionState::csTunnelReading:
      return TunnelReadStep(connection);
    case ConnectionState::csHandshaking:
      return HandshakeStep(connection);
    case ConnectionState::csConnected:
      return StepResult::Complete;
    case ConnectionState::csFailed:
      break;
  }
  return Fail(connection);
}

}  // namespace qvl
