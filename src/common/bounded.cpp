// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/bounded.h"

#include <cstring>

namespace qvl {

void CopyBounded(char* destination, const char* source, std::size_t size) {
  if (size == 0) return;
  const std::size_t n = strnlen(source, size - 1);
  std::memmove(destination, source, n);
  destination[n] = '\0';
}

bool AppendBounded(char* destination, const char* source, std::size_t size) {
  const std::size_t have = std::strlen(destination);
  const std::size_t add = std::strlen(source);
  // Size 8 accepts a combined length of 6 and refuses 7; size 0 must not reach the subtraction,
  // which would wrap.
  if (size < 2 || have + add >= size - 1) return false;
  std::memcpy(destination + have, source, add + 1);
  return true;
}

}  // namespace qvl
