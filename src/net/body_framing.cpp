// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/body_framing.h"

#include <cstdint>
#include <string_view>

#include "common/ascii.h"
#include "net/http_request.h"
#include "net/http_response.h"

namespace qvl {
namespace {

bool IsChunked(std::string_view token) {
  return token.size() == 7 && CompareNoCaseN(token.data(), "chunked", 7) == 0;
}

// The codings in the order the sender applied them.
struct AppliedCodings {
  ContentCoding list[kMaxBodyCodings] = {};
  int count = 0;
  bool overflow = false;
  bool unknown = false;

  void Add(std::string_view token) {
    const ContentCoding coding = ContentCodingOf(token);
    if (coding == ContentCoding::Identity) return;
    if (coding == ContentCoding::Unknown) unknown = true;
    if (count == kMaxBodyCodings) {
      overflow = true;
      return;
    }
    list[count++] = coding;
  }
};

void AddCodings(const char* header, int length, const char* name, AppliedCodings& applied) {
  ForEachHeaderValue(header, length, name, [&](std::string_view value) {
    ForEachListToken(value, [&](std::string_view token) {
      applied.Add(token);
      return true;
    });
    return true;
  });
}

}  // namespace

LengthField ContentLengthOf(const char* header, int length, std::int64_t& value) {
  LengthField state = LengthField::Absent;
  value = -1;
  ForEachHeaderValue(header, length, "Content-Length", [&](std::string_view line) {
    bool any = false;
    bool good = true;
    ForEachListToken(line, [&](std::string_view token) {
      any = true;
      std::int64_t n = 0;
      good = ReadDigits(token, n) && (state == LengthField::Absent || n == value);
      if (good) value = n;
      if (good) state = LengthField::Valid;
      return good;
    });
    if (!any || !good) state = LengthField::Invalid;
    return state != LengthField::Invalid;
  });
  if (state == LengthField::Invalid) value = -1;
  return state;
}

ResponseFraming FramingOf(const char* header, int length, HttpMethod method, int status) {
  ResponseFraming f;
  if (method == HttpMethod::hmHead || (status >= 100 && status < 200) || status == 204 || status == 304) {
    f.framing = BodyFraming::None;
    return f;
  }
  AppliedCodings applied;
  AddCodings(header, length, "Content-Encoding", applied);
  // Transfer codings: chunked frames the body and must come last; the
  // others are undone like content codings, after it.
  bool hasTransferCoding = false;
  int chunked = 0;
  bool chunkedLast = false;
  ForEachHeaderValue(header, length, "Transfer-Encoding", [&](std::string_view value) {
    hasTransferCoding = true;
    ForEachListToken(value, [&](std::string_view token) {
      chunkedLast = IsChunked(token);
      if (chunkedLast) {
        ++chunked;
      } else {
        applied.Add(token);
      }
      return true;
    });
    return true;
  });
  if (hasTransferCoding) {
    // Beside a Content-Length, the connection's next byte is in doubt: the
    // sender or a proxy on the way may have read the other one.
    std::int64_t ignored = 0;
    f.reusable = ContentLengthOf(header, length, ignored) == LengthField::Absent;
    if (chunked > 1 || (chunked == 1 && !chunkedLast)) {
      f.error = TransferError::teBadFraming;
      return f;
    }
    f.framing = chunked == 1 ? BodyFraming::Chunked : BodyFraming::UntilClose;
  } else {
    switch (ContentLengthOf(header, length, f.length)) {
      case LengthField::Valid:
        f.framing = BodyFraming::Length;
        break;
      case LengthField::Invalid:
        f.error = TransferError::teBadFraming;
        return f;
      case LengthField::Absent:
        f.framing = BodyFraming::UntilClose;
        break;
    }
  }
  if (applied.unknown || applied.overflow) {
    f.error = TransferError::teUnsupportedCoding;
    return f;
  }
  for (int i = 0; i < applied.count; ++i) f.codings[i] = applied.list[applied.count - 1 - i];
  f.codingCount = applied.count;
  return f;
}

}  // namespace qvl
