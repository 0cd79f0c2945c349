// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a network step is doing, for the progress dialog. The caller owns the
// record; the steps only write into it and call its callback.
#include <cstdint>
#include <functional>

namespace qvl {

enum class ProgressStatus {
  psNone = 0,  // nothing reported yet
  psResolving = 1,
  psConnecting = 2,
  psConnected = 3,
  psReceiving = 6,
  psSending = 7,
  psWaiting = 9,
  // Before connecting: the host has all its connections in use, or asked
  // us to wait (waitMs then says how long).
  psHostWait = 10,
};

struct ProgressEvent {
  int port = 0;
  // Not owned: the host name, the dotted peer address or the request text.
  const char* text = nullptr;
  std::function<void(ProgressEvent&)> callback;
  ProgressStatus status = ProgressStatus::psNone;
  // Body bytes as they came off the connection; 64 bits, as files of
  // several gigabytes are fetched whole.
  std::int64_t received = 0;
  // -1 while the body length is unknown.
  std::int64_t expected = -1;
  // The body as stored so far, its codings undone: what the limits on file
  // size and free disk space count.
  std::int64_t stored = 0;
  int elapsed = 0;
  int connectionIndex = 0;
  int waitMs = 0;
};

// Sets the status (when progress is given) and calls the callback if any.
void ReportProgress(ProgressEvent* progress, ProgressStatus status);

}  // namespace qvl
