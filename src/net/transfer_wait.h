// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a transfer whose step moved nothing is waiting for, and a mark of
// where it stands, so a caller can sleep on the right thing and tell a pass
// that moved from one that did not, without reading the transfer's inner
// states itself.
#include <cstdint>

#include "net/http_transfer.h"

namespace qvl {

enum class WaitOn {
  Socket,   // the socket's readiness (for writing when wantWrite)
  Wake,     // what wakes the caller anyway: a name look-up's reply, another
            // transfer letting a connection to the host go, or withinMs
  Briefly,  // something no descriptor shows: look again soon
};

struct TransferWait {
  WaitOn on = WaitOn::Briefly;
  int socket = kNoSocket;
  bool wantWrite = false;  // connecting or sending; otherwise reading
  // Milliseconds until the transfer may go on by itself (a busy server's
  // hold); 0: no time of its own.
  std::uint32_t withinMs = 0;
};

// For a started transfer that is neither done nor failed.
[[nodiscard]] TransferWait WaitOf(const HttpTransfer& transfer);

// The transfer's states and byte counts: a step after which the mark is
// unchanged moved nothing.
struct TransferMark {
  TransferState transfer = TransferState::tsFailed;
  RequestState request = RequestState::rsFailed;
  ConnectionState connection = ConnectionState::csFailed;
  ExchangeState exchange = ExchangeState::esConnecting;
  int sent = 0, filled = 0;
  std::int64_t received = 0;
  friend bool operator==(const TransferMark&, const TransferMark&) = default;
};
[[nodiscard]] TransferMark MarkOf(const HttpTransfer& transfer);

}  // namespace qvl
