// SPDX-License-Identifier: GPL-3.0-or-later
// Resolving without buffers of fixed size, for links longer than they hold:
// the same steps as ResolveUrl, on strings that grow.
#include <cstring>
#include <string>

#include "url/url.h"
#include "url/url_span.h"

namespace qvl {

namespace {

struct UrlPieces {
  std::string scheme, netLoc, path, params, query, fragment;
};

std::string SpanText(const char* url, UrlSpan span) {
  return span.Empty() ? std::string() : std::string(url + span.first, url + span.last + 1);
}

UrlPieces PiecesOf(const char* url) {
  const UrlSpans s = SplitUrlSpans(url);
  return {SpanText(url, s.scheme), SpanText(url, s.netLoc), SpanText(url, s.path),
          SpanText(url, s.params), SpanText(url, s.query),  SpanText(url, s.fragment)};
}

void AppendPiece(std::string& out, char separator, const std::string& piece) {
  if (piece.empty()) return;
  out += separator;
  out += piece;
}

// ComposeUrl's rules.
std::string Compose(const std::string& scheme, const std::string& netLoc, const std::string& path,
                    const std::string& params, const std::string& query, const std::string& fragment) {
  std::string out;
  if (!scheme.empty()) out += scheme + "://";
  out += netLoc;
  if (!path.empty()) {
    if (!out.empty() && out.back() != '/' && path[0] != '/') out += '/';
    out += path;
  }
  AppendPiece(out, ';', params);
  AppendPiece(out, '?', query);
  AppendPiece(out, '#', fragment);
  return out;
}

// The passes over a path work in place and only ever shorten it.
template <typename Pass>
void InPlace(std::string& path, Pass pass) {
  pass(path.data());
  path.resize(std::strlen(path.c_str()));
}

// MergeRelativePath's rules.
std::string MergePaths(const std::string& basePath, const std::string& relPath) {
  const std::size_t slash = basePath.rfind('/');
  std::string merged = slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1);
  merged += relPath;
  InPlace(merged, [](char* path) { RemoveDotSegments(path); });
  return merged;
}

std::string ResolvePieces(const UrlPieces& link, const char* base) {
  const UrlPieces b = PiecesOf(base);
  if (!link.netLoc.empty())
    return Compose(b.scheme, link.netLoc, link.path, link.params, link.query, link.fragment);
  if (!link.path.empty() && link.path[0] == '/') {
    return Compose(b.scheme, b.netLoc, link.path, link.params, link.query, link.fragment);
  }
  if (link.path.empty()) {
    // Parameters in the link end the inheritance: the base query is not taken.
    if (!link.params.empty())
      return Compose(b.scheme, b.netLoc, b.path, link.params, link.query, link.fragment);
    return Compose(b.scheme, b.netLoc, b.path, b.params, link.query.empty() ? b.query : link.query,
                   link.fragment);
  }
  return Compose(b.scheme, b.netLoc, MergePaths(b.path, link.path), link.params, link.query, link.fragment);
}

}  // namespace

std::string ResolveUrlText(const char* link, const char* base) {
  std::string result;
  if (link[0] == '\0') {
    result = base;
  } else if (const UrlPieces pieces = PiecesOf(link); !pieces.scheme.empty()) {
    result = link;
  } else {
    result = ResolvePieces(pieces, base);
  }
  // Absolute links, and the base itself, only lose "../" and "./" here.
  UrlPieces parts = PiecesOf(result.c_str());
  InPlace(parts.path, [](char* path) {
    while (RemoveDotSequences(path)) {
    }
  });
  return Compose(parts.scheme, parts.netLoc, parts.path, parts.params, parts.query, parts.fragment);
}

}  // namespace qvl
