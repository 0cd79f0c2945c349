// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resuming a body cut short: the Content-Range of a 206 answer, and whether
// that answer carries exactly the rest of the version we hold the start of.
// Two versions of a file joined at the cut would be a file no server ever
// sent, so every doubt sends the request again for the whole body.
#include <cstdint>
#include <string_view>

#include "net/http_request.h"

namespace qvl {

// "bytes FIRST-LAST/TOTAL"; total is -1 for "*".
struct ContentRange {
  std::int64_t first = -1;
  std::int64_t last = -1;
  std::int64_t total = -1;
};

// False when value is not one satisfied byte range (a unit other than
// bytes, "*/N", first past last, last at or past a known total, numbers
// that do not fit 63 bits).
[[nodiscard]] bool ParseContentRange(std::string_view value, ContentRange& range);

// Whether an If-Range value may name the copy: a strong ETag, never a weak
// one (W/"..."), which a server may keep across changes of the bytes.
[[nodiscard]] bool IsStrongEtag(std::string_view etag);

// Whether a 206 answer to request (range set) is the rest of the held part:
// one Content-Range starting at rangeStart and running to the end, the whole
// length the part knew (when it knew one), a Content-Length that agrees, no
// content coding, and the validator the part was asked for by, when the
// answer names one. wholeLength receives the length the range says.
[[nodiscard]] bool PartialAnswerFits(const TransferRequest& request, const char* header, int length,
                                     std::int64_t& wholeLength);

// A 206 nobody asked a range of is the file only when its one
// Content-Range covers the whole body (some servers answer so).
[[nodiscard]] bool CoversWholeBody(const char* header, int length);

}  // namespace qvl
