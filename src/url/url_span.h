// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the url_*.cpp files.
#include <cstddef>

namespace qvl {

// Copies text[first..last] (empty when last < first) into out of size bytes,
// cut at size - 1 characters. A null out is skipped.
void CopySpan(char* out, std::size_t size, const char* text, int first, int last);

// Where the six pieces of an address lie in it: text[first..last], empty
// when last < first. Both splits, into buffers and into strings, read these.
struct UrlSpan {
  int first = 0;
  int last = -1;
  [[nodiscard]] bool Empty() const { return last < first; }
};
struct UrlSpans {
  UrlSpan scheme, netLoc, path, params, query, fragment;
};
[[nodiscard]] UrlSpans SplitUrlSpans(const char* url);

// Sets a non-null buffer to empty.
inline void ClearPiece(char* out) {
  if (out != nullptr) out[0] = '\0';
}

}  // namespace qvl
