// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// White-space trimming for page titles, extension list items and the
// browser command read from the registry.

namespace qvl {

enum class TrimMode : int {
  Leading = 1,   // drop leading white space
  Trailing = 2,  // drop trailing white space
  Both = 3,      // drop both
  All = 4,       // drop every white-space character
};

// Writes the trimmed text to out, which may be text itself; the result is
// never longer than the input, so out needs strlen(text) + 1 bytes. An
// unknown mode copies the text unchanged.
void TrimText(char* out, const char* text, TrimMode mode);

// In place.
inline void TrimText(char* text, TrimMode mode) { TrimText(text, text, mode); }

}  // namespace qvl
