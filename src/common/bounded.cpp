#include "common/bounded.h"

#include <cstring>

namespace qvl {

void CopyBounded(char* destination, const char* source, std::size_t size) {
  if (size == 0) return;
  std::size_t n = 0;
  while (n + 1 < size && source[n] != '\0') {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = '\0';
}

bool AppendBounded(char* destination, const char* source, std::size_t size) {
  const std::size_t have = std::strlen(destination);
  const std::size_t add = std::strlen(source);
  if (size < 2 || have + add >= size - 1) return false;
  std::memcpy(destination + have, source, add + 1);
  return true;
}

}  // namespace qvl
