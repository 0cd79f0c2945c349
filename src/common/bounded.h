// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying into fixed-capacity, zero-terminated buffers. Composed texts lose
// whole pieces, never parts of a piece, when they would overflow.
#include <cstddef>

namespace qvl {

// Copies at most size - 1 characters and always terminates the destination.
void CopyBounded(char* destination, const char* source, std::size_t size);

// Appends the whole source only when the combined length stays below
// size - 1; otherwise leaves the destination unchanged and returns false.
[[nodiscard]] bool AppendBounded(char* destination, const char* source, std::size_t size);

template <std::size_t N>
void CopyBounded(char (&destination)[N], const char* source) {
  CopyBounded(destination, source, N);
}

template <std::size_t N>
[[nodiscard]] bool AppendBounded(char (&destination)[N], const char* source) {
  return AppendBounded(destination, source, N);
}

}  // namespace qvl
