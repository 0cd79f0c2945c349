// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "url/url.h"
#include "url/url_span.h"

namespace qvl {

namespace {

constexpr char kHttpPrefix[] = "http://";
constexpr char kHttpsPrefix[] = "https://";
constexpr std::size_t kHttpLength = sizeof kHttpPrefix - 1;
constexpr std::size_t kHttpsLength = sizeof kHttpsPrefix - 1;

// Index where the host of a web address starts, or -1 when text is none.
// "www." addresses keep the "www." in the host.
int WebHostStart(const char* url) {
  const std::size_t length = strnlen(url, kHttpsLength + 1);
  if (length > kHttpLength && CompareNoCaseN(url, kHttpPrefix, kHttpLength) == 0) return kHttpLength;
  if (length > kHttpsLength && CompareNoCaseN(url, kHttpsPrefix, kHttpsLength) == 0) return kHttpsLength;
  if (length >= 5 && CompareNoCaseN(url, "www.", 4) == 0) return 0;
  return -1;
}

// Index of the first of the stop characters at or after from, or of the end.
int FindStop(const char* url, int from, const char* stops) {
  return from + static_cast<int>(std::strcspn(url + from, stops));
}

int EndIndex(const char* url) { return static_cast<int>(std::strlen(url)) - 1; }

}  // namespace

bool SplitWebAddress(const char* url, char* host, char* path, char* query) {
  ClearPiece(host);
  ClearPiece(path);
  ClearPiece(query);
  const int start = WebHostStart(url);
  if (start < 0) return false;
  const int slash = FindStop(url, start, "/");
  CopySpan(host, kHostSize, url, start, slash - 1);
  if (url[slash] != '/') return true;
  const int question = FindStop(url, slash, "?");
  CopySpan(path, kWebPathSize, url, slash, question - 1);
  if (url[question] != '?') return true;
  CopySpan(query, kWebQuerySize, url, question + 1, EndIndex(url));
  return true;
}

bool IsWebAddress(const char* url) {
  char host[kHostSize];
  return SplitWebAddress(url, host, nullptr, nullptr) && host[0] != '\0';
}

bool SplitRequestTarget(const char* url, char* host, char* target) {
  ClearPiece(host);
  ClearPiece(target);
  const int start = WebHostStart(url);
  if (start < 0) return false;
  const int slash = FindStop(url, start, "/");
  CopySpan(host, kHostSize, url, start, slash - 1);
  if (url[slash] == '/') CopySpan(target, kRequestTargetSize, url, slash, EndIndex(url));
  return true;
}

bool IsHttpsAddress(const char* url) {
  return strnlen(url, kHttpsLength) == kHttpsLength && CompareNoCaseN(url, kHttpsPrefix, kHttpsLength) == 0;
}

int DefaultPortFor(const char* url) { return IsHttpsAddress(url) ? kHttpsPort : kHttpPort; }

void WebHostAndPort(const char* url, char* host, int* port) {
  char hostPort[kHostSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(url, hostPort, nullptr, nullptr);
  int named = -1;
  // Dropped: always true.
  (void)SplitHostPort(hostPort, host, &named);
  *port = named != -1 ? named : DefaultPortFor(url);
}

bool SplitHostPort(const char* hostPort, char* host, int* port) {
  // An IPv6 literal is bracketed and full of colons; the port follows "]".
  const char* close = hostPort[0] == '[' ? std::strchr(hostPort, ']') : nullptr;
  const int colon = FindStop(hostPort, close != nullptr ? static_cast<int>(close - hostPort) : 0, ":");
  CopySpan(host, kHostNameSize, hostPort, 0, colon - 1);
  if (port == nullptr) return true;
  *port = -1;
  if (hostPort[colon] != ':') return true;
  char digits[kPortDigitsSize];
  CopyBounded(digits, hostPort + colon + 1);
  // Nine characters at most, so the value always fits an int.
  if (digits[0] != '\0') *port = static_cast<int>(ReadDecimal(digits));
  return true;
}

namespace {

// Writes prefix followed by text into out (size bytes), cutting the text at
// the end; out may overlap text.
void PrefixCut(char* out, std::size_t size, const char* prefix, const char* text) {
  if (size == 0) return;
  const std::size_t prefixLength = std::strlen(prefix);
  if (prefixLength >= size) {
    CopyBounded(out, prefix, size);
    return;
  }
  std::size_t textLength = std::strlen(text);
  if (textLength > size - 1 - prefixLength) textLength = size - 1 - prefixLength;
  std::memmove(out + prefixLength, text, textLength);
  std::memcpy(out, prefix, prefixLength);
  out[prefixLength + textLength] = '\0';
}

}  // namespace

void EnsureHttpPrefix(char* out, std::size_t outSize, char* url) {
  const int start = WebHostStart(url);
  for (int i = 0; i < start; ++i) url[i] = ToLowerAscii(url[i]);
  PrefixCut(out, outSize, start > 0 ? "" : kHttpPrefix, url);
}

void ExpandWwwAddress(char* url, std::size_t size) {
  if (std::strncmp(url, "www.", 4) != 0) return;
  PrefixCut(url, size, kHttpPrefix, url);
}

}  // namespace qvl
