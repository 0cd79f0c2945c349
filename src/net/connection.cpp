// The connection state machine: resolve, create and configure the socket,
// start a non-blocking connect and wait until the socket is writable.
#include <arpa/inet.h>
#include <netinet/in.h>

#include "net/socket.h"

namespace qvl {
namespace {

StepResult Fail(NetConnection& c) {
  CloseConnection(c);
  c.state = csFailed;
  return StepResult::Failed;
}

StepResult EnterConnected(NetConnection& c) {
  c.state = csConnected;
  if (::inet_ntop(AF_INET, &c.peer.sin_addr, c.peer_text, sizeof c.peer_text) == nullptr)
    c.peer_text[0] = '\0';
  if (c.progress != nullptr) {
    c.progress->text = c.peer_text;
    c.progress->port = c.port;
  }
  ReportProgress(c.progress, psConnected);
  return StepResult::Complete;
}

StepResult ResolveStep(NetConnection& c) {
  const StepResult result = LookupStep(c.lookup, *c.net);
  if (result == StepResult::Complete) {
    c.address = c.lookup.address;
    c.state = csCreating;
  } else if (result == StepResult::Failed) {
    return Fail(c);
  }
  return StepResult::Again;
}

StepResult CreateStep(NetConnection& c) {
  const NetSettings& settings = *c.net->settings;
  SocketIo& io = *c.net->io;
  if (NetCancelled(settings)) return Fail(c);
  // A port beyond 16 bits would wrap around to some other server.
  if (c.port < 1 || c.port > 65535) return Fail(c);
  c.socket = io.Open();
  if (c.socket == kNoSocket) return StepResult::Again;  // out of descriptors: try again later
  if (!io.Configure(c.socket) || !io.SetNonBlocking(c.socket)) return Fail(c);
  ReportProgress(c.progress, psConnecting);
  c.peer = sockaddr_in{};
  c.peer.sin_family = AF_INET;
  c.peer.sin_port = htons(static_cast<std::uint16_t>(c.port));
  c.peer.sin_addr.s_addr = c.address;
  if (NetCancelled(settings)) return Fail(c);
  switch (io.Connect(c.socket, c.peer)) {
    case coConnected:
      return EnterConnected(c);
    case coInProgress:
      c.start_tick = NetNow(settings);
      c.state = csWaiting;
      return StepResult::Again;
    case coFailed:
      break;
  }
  return Fail(c);
}

StepResult WaitStep(NetConnection& c) {
  const NetSettings& settings = *c.net->settings;
  SocketIo& io = *c.net->io;
  if (TimedOutSince(settings, c.start_tick)) return Fail(c);
  int writable = io.PollWritable(c.socket);
  if (NetCancelled(settings) || writable < 0) return Fail(c);
  if (writable == 0) return StepResult::Again;
  // Writable also means the connect ended in an error, e.g. a refusal.
  if (io.ConnectFailed(c.socket)) return Fail(c);
  return EnterConnected(c);
}

}  // namespace

NetConnection::~NetConnection() {
  if (net != nullptr) AbandonLookup(lookup, *net);
  CloseConnection(*this);
}

void CloseConnection(NetConnection& connection) {
  if (connection.socket != kNoSocket && connection.net != nullptr)
    connection.net->io->Close(connection.socket);
  connection.socket = kNoSocket;
}

void StartConnect(NetConnection& connection, const NetContext& net, const char* host, int port,
                  ProgressEvent* progress) {
  if (connection.net != nullptr) AbandonLookup(connection.lookup, *connection.net);
  CloseConnection(connection);
  connection.net = &net;
  connection.state = csResolving;
  connection.host = host;
  connection.port = port;
  connection.address = 0xFFFFFFFFu;
  connection.progress = progress;
  connection.peer_text[0] = '\0';
  StartLookup(connection.lookup, net, host, progress);
}

StepResult ConnectStep(NetConnection& connection) {
  switch (connection.state) {
    case csResolving:
      return ResolveStep(connection);
    case csCreating:
      return CreateStep(connection);
    case csWaiting:
      return WaitStep(connection);
    case csConnected:
      return StepResult::Complete;
    case csFailed:
      break;
  }
  return Fail(connection);
}

}  // namespace qvl
