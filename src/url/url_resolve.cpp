// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "common/bounded.h"
#include "url/url.h"
#include "url/url_span.h"

namespace qvl {

namespace {

// Joins the pieces of a link resolved against base into result. Only the
// pieces the link lacks come from the base.
void ResolvePieces(char* result, const UrlParts& link, const char* base) {
  UrlParts b;
  // Dropped: only the pieces are wanted, not which were found.
  (void)SplitUrl(base, &b);
  if (link.netLoc[0] != '\0') {
    ComposeUrl(result, b.scheme, link.netLoc, link.path, link.params, link.query, link.fragment);
  } else if (link.path[0] == '/') {
    ComposeUrl(result, b.scheme, b.netLoc, link.path, link.params, link.query, link.fragment);
  } else if (link.path[0] == '\0') {
    // Parameters in the link end the inheritance: the base query is not taken.
    if (link.params[0] != '\0') {
      ComposeUrl(result, b.scheme, b.netLoc, b.path, link.params, link.query, link.fragment);
    } else {
      const char* query = link.query[0] != '\0' ? link.query : b.query;
      ComposeUrl(result, b.scheme, b.netLoc, b.path, b.params, query, link.fragment);
    }
  } else {
    char path[kUrlPathSize];
    MergeRelativePath(path, b.path, link.path);
    ComposeUrl(result, b.scheme, b.netLoc, path, link.params, link.query, link.fragment);
  }
}

// A piece that filled its buffer may have been cut. A cut fragment still
// names the same address.
template <std::size_t N>
bool Filled(const char (&piece)[N]) {
  return std::strlen(piece) >= N - 1;
}
bool PiecesWhole(const UrlParts& parts) {
  return !Filled(parts.scheme) && !Filled(parts.netLoc) && !Filled(parts.path) && !Filled(parts.params) &&
         !Filled(parts.query);
}

// ResolveUrl's steps; false when the joined address lost something when it
// was split again, whose pieces need not be the link's or the base's (a
// relative base's path can become a scheme, "m:" and "?q/x" a host and a
// path).
bool ResolveSteps(char* out, const char* link, const char* base) {
  char result[kUrlSize];
  UrlParts parts;
  if (link[0] == '\0') {
    CopyBounded(result, base);
  } else if ((SplitUrl(link, &parts) & kUrlHasScheme) != 0) {
    CopyBounded(result, link);
  } else {
    ResolvePieces(result, parts, base);
  }
  // Absolute links, and the base itself, only lose "../" and "./" here.
  // Dropped: only the pieces are wanted, not which were found.
  (void)SplitUrl(result, &parts);
  const bool whole = PiecesWhole(parts) && !Filled(result);
  while (RemoveDotSequences(parts.path)) {
  }
  ComposeUrl(out, parts);
  return whole;
}

}  // namespace

bool FitsUrlBuffers(const char* url) {
  if (std::strlen(url) >= kUrlSize - 1) return false;
  UrlParts parts;
  // Dropped: only the pieces are wanted, not which were found.
  (void)SplitUrl(url, &parts);
  return PiecesWhole(parts);
}

bool ResolveUrlWhole(char* out, const char* link, const char* base) {
  UrlParts l;
  UrlParts b;
  const bool linkScheme = (SplitUrl(link, &l) & kUrlHasScheme) != 0;
  // Dropped: only the pieces are wanted, not which were found.
  (void)SplitUrl(base, &b);
  if (!PiecesWhole(l) || !PiecesWhole(b)) return false;
  // The pieces joined, with their separators, fit the result; a relative
  // path joined to the base's fits a path.
  if (std::strlen(link) + std::strlen(base) + 8 >= kUrlSize - 1) return false;
  const bool merged = !linkScheme && l.netLoc[0] == '\0' && l.path[0] != '\0' && l.path[0] != '/';
  if (merged && std::strlen(b.path) + std::strlen(l.path) + 1 >= kUrlPathSize - 1) return false;
  return ResolveSteps(out, link, base);
}

void ResolveUrl(char* out, const char* link, const char* base) {
  // What was cut matters only to ResolveUrlWhole's callers.
  (void)ResolveSteps(out, link, base);
}

int FindFragment(const char* url) {
  const char* hash = std::strchr(url, '#');
  return hash != nullptr ? static_cast<int>(hash - url) : -1;
}

bool DropRootSlash(char* url) {
  UrlParts parts;
  // Dropped: only the pieces are wanted, not which were found.
  (void)SplitUrl(url, &parts);
  if (parts.netLoc[0] == '\0' || std::strcmp(parts.path, "/") != 0) return false;
  parts.path[0] = '\0';
  char composed[kUrlSize];
  ComposeUrl(composed, parts);
  // Never longer than before, but stay within what the caller gave.
  CopyBounded(url, composed, std::strlen(url) + 1);
  return true;
}

void UrlKey(char* key, const char* url) {
  const int hash = FindFragment(url);
  const int last = hash >= 0 ? hash - 1 : static_cast<int>(std::strlen(url)) - 1;
  CopySpan(key, kUrlSize, url, 0, last);
  DropRootSlash(key);
}

}  // namespace qvl
