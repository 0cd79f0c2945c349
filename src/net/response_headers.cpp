// SPDX-License-Identifier: GPL-3.0-or-later
// What the header lines of a response say about its connection and body.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/ascii.h"
#include "net/http_date.h"
#include "net/http_request.h"
#include "net/http_response.h"

namespace qvl {
namespace {

bool IsListBlank(char c) { return c == ' ' || c == '\t'; }

bool IsToken(std::string_view token, const char* name) {
  return std::strlen(name) == token.size() && CompareNoCaseN(token.data(), name, token.size()) == 0;
}

// Every line of the name counts: "Connection: close" may come second.
bool HeaderHasToken(const char* header, int length, const char* name, const char* token) {
  bool found = false;
  ForEachHeaderValue(header, length, name, [&](std::string_view value) {
    ForEachListToken(value, [&](std::string_view t) {
      found = found || IsToken(t, token);
      return !found;
    });
    return !found;
  });
  return found;
}

}  // namespace

void ForEachListToken(std::string_view value, const std::function<bool(std::string_view)>& each) {
  std::size_t p = 0;
  while (p < value.size()) {
    while (p < value.size() && (IsListBlank(value[p]) || value[p] == ',')) ++p;
    const std::size_t start = p;
    while (p < value.size() && value[p] != ',') ++p;
    std::size_t end = p;
    while (end > start && IsListBlank(value[end - 1])) --end;
    if (end > start && !each(value.substr(start, end - start))) return;
  }
}

bool ResponseKeepsConnection(const char* header, int length) {
  // Tested first, so an explicit close overrides the default of the version below.
  if (HeaderHasToken(header, length, "Connection", "close")) return false;
  // HTTP/1.1 and later 1.x stay open by default, while HTTP/1.0 must ask with keep-alive. The
  // length test guards header[7].
  if (length >= 8 && std::strncmp(header, "HTTP/1.", 7) == 0 && header[7] >= '1' && header[7] <= '9') {
    return true;
  }
  return HeaderHasToken(header, length, "Connection", "keep-alive");
}

bool RetryAfterMs(const char* header, int length, std::uint32_t& ms) {
  char value[64];
  if (!FindHeaderValue(value, sizeof value, "Retry-After", header, length)) return false;
  const char* p = value;
  while (IsListBlank(*p)) ++p;
  long long seconds = 0;
  if (IsDigitChar(*p)) {
    // Stops adding digits once past the cap, so a very long number cannot overflow; the cap is
    // applied below. "5" gives 5000 ms.
    for (; IsDigitChar(*p) && seconds <= kMaxRetryAfterMs / 1000; ++p) seconds = seconds * 10 + (*p - '0');
  } else {
    std::time_t when = 0;
    if (!ReadHttpDate(p, when)) return false;
    seconds = static_cast<long long>(when - std::time(nullptr));
    // A date already past means no wait, yet still counts as an answer.
    if (seconds < 0) seconds = 0;
  }
  const long long wanted = seconds * 1000;
  ms = wanted > kMaxRetryAfterMs ? kMaxRetryAfterMs : static_cast<std::uint32_t>(wanted);
  return true;
}

}  // namespace qvl
