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

constexpr std::size_t kListValueSize = 4096;

bool IsListBlank(char c) { return c == ' ' || c == '\t'; }

// Calls each(token, length) for the comma-separated tokens of value until
// it returns true; true when it did.
template <typename Each>
bool AnyToken(const char* value, Each each) {
  const char* p = value;
  while (*p != '\0') {
    while (IsListBlank(*p) || *p == ',') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ',') ++p;
    const char* end = p;
    while (end > start && IsListBlank(end[-1])) --end;
    if (end > start && each(start, static_cast<std::size_t>(end - start))) return true;
  }
  return false;
}

bool IsToken(const char* token, std::size_t length, const char* name) {
  return std::strlen(name) == length && CompareNoCaseN(token, name, length) == 0;
}

bool HeaderHasToken(const char* header, int length, const char* name, const char* token) {
  char value[kListValueSize];
  if (!FindHeaderValue(value, sizeof value, name, header, length)) return false;
  return AnyToken(value, [token](const char* t, std::size_t n) { return IsToken(t, n, token); });
}

// The last coding of a Transfer-Encoding list is the one that frames it.
bool LastTokenIs(const char* value, const char* token) {
  bool last = false;
  (void)AnyToken(value, [&](const char* t, std::size_t n) {
    last = IsToken(t, n, token);
    return false;
  });
  return last;
}

}  // namespace

bool ResponseKeepsConnection(const char* header, int length) {
  if (HeaderHasToken(header, length, "Connection", "close")) return false;
  if (length >= 8 && std::strncmp(header, "HTTP/1.", 7) == 0 && header[7] >= '1' && header[7] <= '9') {
    return true;
  }
  return HeaderHasToken(header, length, "Connection", "keep-alive");
}

BodyFraming BodyFramingOf(const char* header, int length, int method, int status) {
  if (method == hmHead || (status >= 100 && status < 200) || status == 204 || status == 304) {
    return BodyFraming::None;
  }
  char value[kListValueSize];
  if (FindHeaderValue(value, sizeof value, "Transfer-Encoding", header, length)) {
    // Any other coding cannot be undone here, so its end is the close.
    return LastTokenIs(value, "chunked") ? BodyFraming::Chunked : BodyFraming::UntilClose;
  }
  char number[16];
  if (FindHeaderValue(number, sizeof number, "Content-Length", header, length)) {
    const char* digits = number;
    while (IsListBlank(*digits)) ++digits;
    if (IsDigitChar(*digits)) return BodyFraming::Length;
  }
  return BodyFraming::UntilClose;
}

void ContentEncodingOf(const char* header, int length, char* output, std::size_t outputSize) {
  if (outputSize == 0) return;
  if (!FindHeaderValue(output, outputSize, "Content-Encoding", header, length)) output[0] = '\0';
}

bool RetryAfterMs(const char* header, int length, std::uint32_t& ms) {
  char value[64];
  if (!FindHeaderValue(value, sizeof value, "Retry-After", header, length)) return false;
  const char* p = value;
  while (IsListBlank(*p)) ++p;
  long long seconds = 0;
  if (IsDigitChar(*p)) {
    for (; IsDigitChar(*p) && seconds <= kMaxRetryAfterMs / 1000; ++p) seconds = seconds * 10 + (*p - '0');
  } else {
    std::time_t when = 0;
    if (!ReadHttpDate(p, when)) return false;
    seconds = static_cast<long long>(when - std::time(nullptr));
    if (seconds < 0) seconds = 0;
  }
  const long long wanted = seconds * 1000;
  ms = wanted > kMaxRetryAfterMs ? kMaxRetryAfterMs : static_cast<std::uint32_t>(wanted);
  return true;
}

}  // namespace qvl
