// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "common/bounded.h"
#include "url/url.h"

namespace qvl {

namespace {

// Composition works in a 1999-byte text, which keeps at most 1997 characters.
constexpr std::size_t kComposeSize = kUrlSize + 1;

bool IsSet(const char* piece) { return piece != nullptr && piece[0] != '\0'; }

// Separator and piece are appended separately: either may be left out whole.
void AppendPiece(char* out, const char* separator, const char* piece) {
  if (!IsSet(piece)) return;
  // Dropped: what does not fit is left out whole.
  (void)AppendBounded(out, separator, kComposeSize);
  (void)AppendBounded(out, piece, kComposeSize);
}

}  // namespace

void ComposeUrl(char* out, const char* scheme, const char* netLoc, const char* path, const char* params,
                const char* query, const char* fragment) {
  out[0] = '\0';
  if (IsSet(scheme)) {
    // Dropped: what does not fit is left out whole.
    (void)AppendBounded(out, scheme, kComposeSize);
    (void)AppendBounded(out, "://", kComposeSize);
  }
  if (IsSet(netLoc)) (void)AppendBounded(out, netLoc, kComposeSize);
  if (IsSet(path)) {
    const std::size_t length = std::strlen(out);
    if (length > 0 && out[length - 1] != '/' && path[0] != '/') {
      (void)AppendBounded(out, "/", kComposeSize);
    }
    (void)AppendBounded(out, path, kComposeSize);
  }
  AppendPiece(out, ";", params);
  AppendPiece(out, "?", query);
  AppendPiece(out, "#", fragment);
}

void ComposeUrl(char* out, const UrlParts& parts) {
  ComposeUrl(out, parts.scheme, parts.netLoc, parts.path, parts.params, parts.query, parts.fragment);
}

}  // namespace qvl
