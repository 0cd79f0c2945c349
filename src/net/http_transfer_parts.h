// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the levels of a transfer share inside the network layer: its
// connection's hand-over to the pool and its failure reasons.
#include <cstdint>

#include "net/http_transfer.h"
#include "net/transfer_error.h"

namespace qvl {

// Records the first reason a transfer failed.
void SetError(HttpTransfer& t, TransferError error);
// Why a data step gave up: the reasons checked at its start, else the
// socket's own failure.
TransferError StepFailure(const HttpTransfer& t, std::uint32_t lastActivity, TransferError otherwise);
// Closes the connection and gives its pool grant back.
void DropConnection(HttpTransfer& t);
// Hands a connection that ended its exchange cleanly to the pool for the
// next address of the host (or closes it when there is no pool).
void KeepConnection(HttpTransfer& t);

// The body level: set up after an accepted response, then one step per pass.
void BeginBody(HttpTransfer& t);
void BodyStep(HttpTransfer& t);

}  // namespace qvl
