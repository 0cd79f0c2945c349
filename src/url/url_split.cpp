// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "common/ascii.h"
#include "common/bounded.h"
#include "url/url.h"
#include "url/url_span.h"

namespace qvl {

void CopySpan(char* out, std::size_t size, const char* text, int first, int last) {
  if (out == nullptr || size == 0) return;
  std::size_t n = 0;
  if (last >= first) {
    const std::size_t length = static_cast<std::size_t>(last - first) + 1;
    n = length < size - 1 ? length : size - 1;
    std::memcpy(out, text + first, n);
  }
  out[n] = '\0';
}

int FindInRange(const char* text, int first, int last, const char* pattern) {
  if (first < 0) first = 0;
  const int length = static_cast<int>(std::strlen(pattern));
  if (length == 0 || last < first) return -1;
  // The range may lie partly or wholly past the end of the text; a start
  // beyond the terminating zero must not even be looked at.
  const int textLength = static_cast<int>(strnlen(text, static_cast<std::size_t>(last) + 1));
  if (last >= textLength) last = textLength - 1;
  for (int i = first; i + length - 1 <= last; ++i) {
    int j = 0;
    while (j < length && text[i + j] == pattern[j]) ++j;
    if (j == length) return i;
  }
  return -1;
}

namespace {

// FindInRange for one character where the range is known to lie inside url.
int FindChar(const char* url, int first, int last, char c) {
  if (first > last) return -1;
  const void* found = std::memchr(url + first, c, static_cast<std::size_t>(last - first) + 1);
  return found != nullptr ? static_cast<int>(static_cast<const char*>(found) - url) : -1;
}

// A scheme is a letter followed by letters, digits, "+", "-" or ".", ending
// in the first ":". A ":" after any other character belongs to a relative
// link: /wiki/File:Foo.htm and clock.htm?t=12:30 are paths.
int SchemeColon(const char* url, int last) {
  if (last < 0 || !IsAlphaChar(url[0])) return -1;
  for (int i = 1; i <= last; ++i) {
    const char c = url[i];
    if (c == ':') return i;
    if (!IsAlphaChar(c) && !IsDigitChar(c) && c != '+' && c != '-' && c != '.') return -1;
  }
  return -1;
}

template <std::size_t N>
void TakePiece(char (&out)[N], const char* url, UrlSpan span) {
  CopySpan(out, N, url, span.first, span.last);
}

UrlPartMask MaskOf(const UrlSpans& spans) {
  UrlPartMask mask = 0;
  if (!spans.scheme.Empty()) mask |= kUrlHasScheme;
  if (!spans.netLoc.Empty()) mask |= kUrlHasNetLoc;
  if (!spans.path.Empty()) mask |= kUrlHasPath;
  if (!spans.params.Empty()) mask |= kUrlHasParams;
  if (!spans.query.Empty()) mask |= kUrlHasQuery;
  if (!spans.fragment.Empty()) mask |= kUrlHasFragment;
  return mask;
}

}  // namespace

UrlSpans SplitUrlSpans(const char* url) {
  UrlSpans spans;
  int end = static_cast<int>(std::strlen(url)) - 1;

  const int hash = FindChar(url, 0, end, '#');
  if (hash >= 0) {
    spans.fragment = {hash + 1, end};
    end = hash - 1;
  }

  int s = 0;
  const int colon = SchemeColon(url, end);
  if (colon >= 0) {
    spans.scheme = {0, colon - 1};
    s = colon + 1;
  }

  if (url[s] == '/' && url[s + 1] == '/') {
    const int slash = FindChar(url, s + 2, end, '/');
    spans.netLoc = {s + 2, slash >= 0 ? slash - 1 : end};
    // Without a path, "?" and ";" after the host stay in the net location.
    if (slash < 0) return spans;
    s = slash;
  }

  // The query is taken first, so a ";" inside it stays in the query.
  const int question = FindChar(url, s, end, '?');
  if (question >= 0) {
    spans.query = {question + 1, end};
    end = question - 1;
  }
  const int semicolon = FindChar(url, s, end, ';');
  if (semicolon >= 0) {
    spans.params = {semicolon + 1, end};
    end = semicolon - 1;
  }
  spans.path = {s, end};
  return spans;
}

UrlPartMask SplitUrl(const char* url, UrlParts* parts) {
  const UrlSpans spans = SplitUrlSpans(url);
  if (parts != nullptr) {
    TakePiece(parts->scheme, url, spans.scheme);
    TakePiece(parts->netLoc, url, spans.netLoc);
    TakePiece(parts->path, url, spans.path);
    TakePiece(parts->params, url, spans.params);
    TakePiece(parts->query, url, spans.query);
    TakePiece(parts->fragment, url, spans.fragment);
  }
  return MaskOf(spans);
}

UrlPartMask SplitUrl(const char* url, char* scheme, char* netLoc, char* path, char* params, char* query,
                     char* fragment) {
  const UrlSpans spans = SplitUrlSpans(url);
  CopySpan(scheme, kSchemeSize, url, spans.scheme.first, spans.scheme.last);
  CopySpan(netLoc, kNetLocSize, url, spans.netLoc.first, spans.netLoc.last);
  CopySpan(path, kUrlPathSize, url, spans.path.first, spans.path.last);
  CopySpan(params, kParamsSize, url, spans.params.first, spans.params.last);
  CopySpan(query, kUrlQuerySize, url, spans.query.first, spans.query.last);
  CopySpan(fragment, kFragmentSize, url, spans.fragment.first, spans.fragment.last);
  return MaskOf(spans);
}

std::string UrlPieceOf(const char* url, UrlPiece piece) {
  const UrlSpans spans = SplitUrlSpans(url);
  const auto [span, size] = [&spans, piece]() -> std::pair<UrlSpan, std::size_t> {
    switch (piece) {
      case UrlPiece::Scheme:
        return {spans.scheme, kSchemeSize};
      case UrlPiece::NetLoc:
        return {spans.netLoc, kNetLocSize};
      case UrlPiece::Path:
        return {spans.path, kUrlPathSize};
      case UrlPiece::Params:
        return {spans.params, kParamsSize};
      case UrlPiece::Query:
        return {spans.query, kUrlQuerySize};
      case UrlPiece::Fragment:
        break;
    }
    return {spans.fragment, kFragmentSize};
  }();
  if (span.Empty()) return {};
  const std::size_t length = static_cast<std::size_t>(span.last - span.first) + 1;
  return std::string(url + span.first, std::min(length, size - 1));
}

}  // namespace qvl
