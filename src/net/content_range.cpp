// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/content_range.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "net/body_framing.h"
#include "net/http_response.h"

namespace qvl {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool SameText(std::string_view a, const char* b) { return b != nullptr && a == std::string_view(b); }

// An answer naming another version than the one asked for (a server that
// ignores If-Range yet answers 206) must not be joined to the part.
bool NamesTheAskedVersion(const TransferRequest& request, const char* header, int length) {
  const std::string_view asked = request.ifRange != nullptr ? request.ifRange : "";
  if (asked.empty()) return false;
  const bool byEtag = asked.front() == '"';
  char value[kValidatorSize * 2];
  if (!FindHeaderValue(value, sizeof value, byEtag ? "ETag" : "Last-Modified", header, length)) return true;
  return SameText(TrimmedBlanks(value), request.ifRange);
}

// A coded 206 would be a range of the coded bytes, which are not the part's.
bool Uncoded(const char* header, int length) {
  bool plain = true;
  ForEachHeaderValue(header, length, "Content-Encoding", [&plain](std::string_view value) {
    ForEachListToken(value, [&plain](std::string_view token) {
      plain = token.size() == 8 && CompareNoCaseN(token.data(), "identity", 8) == 0;
      return plain;
    });
    return plain;
  });
  return plain;
}

// The one Content-Range line's range; false when there is none, several, or
// one that does not read.
bool OneContentRange(const char* header, int length, ContentRange& range) {
  int lines = 0;
  bool read = false;
  ForEachHeaderValue(header, length, "Content-Range", [&](std::string_view value) {
    read = ++lines == 1 && ParseContentRange(value, range);
    return read;
  });
  return read && lines == 1;
}

}  // namespace

bool ParseContentRange(std::string_view value, ContentRange& range) {
  value = TrimmedBlanks(value);
  if (value.size() < 6 || CompareNoCaseN(value.data(), "bytes", 5) != 0 || !IsBlank(value[5])) return false;
  value = TrimmedBlanks(value.substr(6));
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
  ContentRange read;
  if (!ReadDigits(value.substr(0, dash), read.first) ||
      !ReadDigits(value.substr(dash + 1, slash - dash - 1), read.last) || read.first > read.last) {
    return false;
  }
  const std::string_view total = value.substr(slash + 1);
  if (total != "*" && (!ReadDigits(total, read.total) || read.last >= read.total)) return false;
  range = read;
  return true;
}

bool IsStrongEtag(std::string_view etag) {
  return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"';
}

bool PartialAnswerFits(const TransferRequest& request, const char* header, int length,
                       std::int64_t& wholeLength) {
  ContentRange range;
  if (!request.range || !OneContentRange(header, length, range) || range.first != request.rangeStart) {
    return false;
  }
  // We asked for everything from the cut on: an answer that stops short
  // would leave a hole.
  if (range.total >= 0 && range.last != range.total - 1) return false;
  if (request.rangeTotal >= 0 && range.total != request.rangeTotal) return false;
  std::int64_t contentLength = -1;
  const LengthField field = ContentLengthOf(header, length, contentLength);
  if (field == LengthField::Invalid ||
      (field == LengthField::Valid && contentLength != range.last - range.first + 1)) {
    return false;
  }
  if (!Uncoded(header, length) || !NamesTheAskedVersion(request, header, length)) return false;
  wholeLength = range.total >= 0 ? range.total : request.rangeTotal;
  return true;
}

bool CoversWholeBody(const char* header, int length) {
  ContentRange range;
  return OneContentRange(header, length, range) && range.first == 0 && range.total >= 0 &&
         range.last == range.total - 1;
}

}  // namespace qvl
