// SPDX-License-Identifier: GPL-3.0-or-later
#include "url/url.h"

namespace qvl {

std::size_t CopyUrlRun(char* out, std::size_t capacity, const char* text, std::size_t left) {
  std::size_t kept = 0;
  while (kept < capacity && kept < left && text[kept] != '\0' &&
         (IsUrlChar(text[kept]) || text[kept] == '~')) {
    out[kept] = text[kept];
    ++kept;
  }
  // A full stop or closing parenthesis after an address is not part of it.
  while (kept > 0 && !IsUrlEndChar(out[kept - 1])) --kept;
  out[kept] = '\0';
  return kept;
}

}  // namespace qvl
