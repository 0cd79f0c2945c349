// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/transfer_wait.h"

#include "net/connection_pool.h"

namespace qvl {

namespace {
// A transfer waiting for a connection to its host goes on when another
// transfer lets one go (a step that moves, so the caller is awake) or when
// the host's hold ends: the milliseconds until then, 0 without a hold.
std::uint32_t ConnectionWaitLeft(const HttpTransfer& transfer) {
  if (transfer.holding && transfer.net != nullptr) {
    const auto left = static_cast<std::int32_t>(transfer.holdUntil - NetNow(*transfer.net->settings));
    return left > 0 ? static_cast<std::uint32_t>(left) : 1;
  }
  if (transfer.net == nullptr || transfer.net->pool == nullptr) return 0;
  return transfer.net->pool->HoldLeft(transfer.poolKey);
}

TransferWait OnSocket(int socket, bool wantWrite) {
  TransferWait wait;
  wait.on = WaitOn::Socket;
  wait.socket = socket;
  wait.wantWrite = wantWrite;
  return wait;
}

// Connected (or connecting) and requesting.
TransferWait RequestWait(const HttpTransfer& transfer) {
  const NetConnection& connection = transfer.connection;
  if (connection.state == ConnectionState::csWaiting) return OnSocket(connection.socket, true);
  // Between the connect and the request: a tunnel to open, TLS to set up.
  // After sending its hello, a handshake mostly waits for the server. A
  // tunnel's answer is peeked at, so once part of it came the socket stays
  // readable and only time shows more.
  if (connection.state == ConnectionState::csTunnelSending) return OnSocket(connection.socket, true);
  if (connection.state == ConnectionState::csHandshaking ||
      (connection.state == ConnectionState::csTunnelReading && connection.tunnelDone == 0)) {
    return OnSocket(connection.socket, false);
  }
  if (connection.state != ConnectionState::csConnected) return TransferWait{};
  // The header is taken off the socket as it comes, so any new byte counts.
  return OnSocket(connection.socket, transfer.exchange.state != ExchangeState::esReadingHeader);
}
}  // namespace

TransferWait WaitOf(const HttpTransfer& transfer) {
  // Before its connection: a free one of the host's connections, or the end
  // of a busy server's hold.
  if (transfer.state == TransferState::tsRequesting &&
      transfer.exchange.state == ExchangeState::esAcquiring) {
    TransferWait wait;
    wait.on = WaitOn::Wake;
    wait.withinMs = ConnectionWaitLeft(transfer);
    return wait;
  }
  if (transfer.connection.socket == kNoSocket) {
    TransferWait wait;
    if (transfer.connection.state == ConnectionState::csResolving) wait.on = WaitOn::Wake;
    return wait;
  }
  if (transfer.state == TransferState::tsReceivingBody) return OnSocket(transfer.connection.socket, false);
  if (transfer.state != TransferState::tsRequesting) return TransferWait{};
  return RequestWait(transfer);
}

TransferMark MarkOf(const HttpTransfer& transfer) {
  TransferMark mark;
  mark.transfer = transfer.state;
  mark.request = transfer.requestState;
  mark.connection = transfer.connection.state;
  mark.exchange = transfer.exchange.state;
  mark.sent = transfer.exchange.done;
  mark.filled = transfer.filled;
  if (transfer.progress != nullptr) mark.received = transfer.progress->received;
  return mark;
}

}  // namespace qvl
