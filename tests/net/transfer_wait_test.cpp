// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/transfer_wait.h"

#include <gtest/gtest.h>

#include "net/net_settings.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

// The descriptor is only reported, never used: the transfer has no network
// context, so nothing closes it either.
constexpr int kSocket = 7;

TEST(TransferWait, EachStateWaitsOnWhatMovesIt) {
  struct Case {
    const char* name;
    TransferState transfer;
    ExchangeState exchange;
    ConnectionState connection;
    int socket;
    int tunnelDone;
    WaitOn on;
    bool wantWrite;
  };
  const Case cases[] = {
      {"looking up the name", TransferState::tsRequesting, ExchangeState::esConnecting,
       ConnectionState::csResolving, kNoSocket, 0, WaitOn::Wake, false},
      {"no socket yet", TransferState::tsRequesting, ExchangeState::esConnecting, ConnectionState::csCreating,
       kNoSocket, 0, WaitOn::Briefly, false},
      {"connecting", TransferState::tsRequesting, ExchangeState::esConnecting, ConnectionState::csWaiting,
       kSocket, 0, WaitOn::Socket, true},
      {"asking the proxy for a tunnel", TransferState::tsRequesting, ExchangeState::esConnecting,
       ConnectionState::csTunnelSending, kSocket, 0, WaitOn::Socket, true},
      {"tunnel answer not begun", TransferState::tsRequesting, ExchangeState::esConnecting,
       ConnectionState::csTunnelReading, kSocket, 0, WaitOn::Socket, false},
      // Peeked bytes keep the socket readable: a poll on it would spin.
      {"tunnel answer begun", TransferState::tsRequesting, ExchangeState::esConnecting,
       ConnectionState::csTunnelReading, kSocket, 12, WaitOn::Briefly, false},
      {"TLS handshake", TransferState::tsRequesting, ExchangeState::esConnecting,
       ConnectionState::csHandshaking, kSocket, 0, WaitOn::Socket, false},
      {"sending the request", TransferState::tsRequesting, ExchangeState::esSendingRequest,
       ConnectionState::csConnected, kSocket, 0, WaitOn::Socket, true},
      {"sending the request body", TransferState::tsRequesting, ExchangeState::esSendingBody,
       ConnectionState::csConnected, kSocket, 0, WaitOn::Socket, true},
      {"reading the header", TransferState::tsRequesting, ExchangeState::esReadingHeader,
       ConnectionState::csConnected, kSocket, 0, WaitOn::Socket, false},
      {"receiving the body", TransferState::tsReceivingBody, ExchangeState::esReadingHeader,
       ConnectionState::csConnected, kSocket, 0, WaitOn::Socket, false},
      {"connection failed", TransferState::tsRequesting, ExchangeState::esConnecting,
       ConnectionState::csFailed, kSocket, 0, WaitOn::Briefly, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTransfer transfer;
    transfer.state = c.transfer;
    transfer.exchange.state = c.exchange;
    transfer.connection.state = c.connection;
    transfer.connection.socket = c.socket;
    transfer.connection.tunnelDone = c.tunnelDone;
    const TransferWait wait = WaitOf(transfer);
    EXPECT_EQ(wait.on, c.on);
    if (c.on != WaitOn::Socket) continue;
    EXPECT_EQ(wait.socket, kSocket);
    EXPECT_EQ(wait.wantWrite, c.wantWrite);
  }
}

TEST(TransferWait, ABusyServersHoldBoundsTheWait) {
  testing_support::NetHarness harness;
  HttpTransfer transfer;
  transfer.net = &harness.net;
  transfer.state = TransferState::tsRequesting;
  transfer.exchange.state = ExchangeState::esAcquiring;
  EXPECT_EQ(WaitOf(transfer).on, WaitOn::Wake);
  EXPECT_EQ(WaitOf(transfer).withinMs, 0u) << "no hold: only another transfer's release wakes it";

  transfer.holding = true;
  transfer.holdUntil = NetNow(harness.settings) + 300;
  const TransferWait held = WaitOf(transfer);
  EXPECT_EQ(held.on, WaitOn::Wake);
  EXPECT_GT(held.withinMs, 0u);
  EXPECT_LE(held.withinMs, 300u);

  // A hold that just ended still wakes at once rather than never.
  transfer.holdUntil = NetNow(harness.settings) - 5;
  EXPECT_EQ(WaitOf(transfer).withinMs, 1u);
}

}  // namespace
}  // namespace qvl
