// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a response header says about its body: where the body ends
// (Content-Length, the chunked coding or the close) and which codings must
// be undone before it is the file. Every Content-Length, Transfer-Encoding
// and Content-Encoding line counts, lists included: a reader that looks
// only at the first line can be made to read a different body than the
// sender framed, or to store compressed bytes as the page.
#include <cstdint>

#include "net/content_decoder.h"
#include "net/http_request.h"
#include "net/transfer_error.h"

namespace qvl {

// A body coded more often than this is refused rather than unwrapped.
constexpr int kMaxBodyCodings = 4;

// How the body of a response ends.
enum class BodyFraming {
  None,        // no body: HEAD, 1xx, 204, 304
  Length,      // Content-Length bytes
  Chunked,     // the chunked transfer coding
  UntilClose,  // read until the server closes
};

enum class [[nodiscard]] LengthField{
    Absent, Valid,
    Invalid,  // not digits, past 63 bits, or values that differ
};

// Every Content-Length value, lines and lists: equal copies count once.
LengthField ContentLengthOf(const char* header, int length, std::int64_t& value);

struct ResponseFraming {
  BodyFraming framing = BodyFraming::UntilClose;
  std::int64_t length = -1;  // of a Length body
  // False when the framing leaves the connection's next byte in doubt
  // (Transfer-Encoding beside Content-Length).
  bool reusable = true;
  // The codings to undo, first the outermost.
  ContentCoding codings[kMaxBodyCodings] = {};
  int codingCount = 0;
  // TransferError::teBadFraming or TransferError::teUnsupportedCoding when the body cannot be read as
  // sent; TransferError::teNone otherwise.
  TransferError error = TransferError::teNone;
};

// method is an HttpMethod, status the response's code.
ResponseFraming FramingOf(const char* header, int length, HttpMethod method, int status);

}  // namespace qvl
