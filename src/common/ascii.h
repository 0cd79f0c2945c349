// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Character rules shared by every subsystem: case-insensitive means ASCII
// letters only; white space is space, tab, LF, VT, FF and CR.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvl {

[[nodiscard]] constexpr bool IsWhiteChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
[[nodiscard]] constexpr bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool IsAlphaChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The value of a hexadecimal digit, or -1 for any other character.
[[nodiscard]] constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// strcmp-like comparisons ignoring ASCII letter case (bytes compared unsigned).
[[nodiscard]] int CompareNoCase(const char* a, const char* b);
[[nodiscard]] int CompareNoCaseN(const char* a, const char* b, std::size_t n);
[[nodiscard]] inline bool EqualNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }
// True when text begins with prefix, ignoring ASCII letter case.
[[nodiscard]] bool StartsWithNoCase(const char* text, const char* prefix);

// Decimal integer as the dialogs read it: leading white space and one sign,
// reading stops at the first non-digit, no digits give 0. Saturates at the
// limits of long instead of overflowing.
[[nodiscard]] long ReadDecimal(const char* text);

// Decimal digits as protocols write them: digits only, at least one, every
// one counted (leading zeros too), within 63 bits; false otherwise.
[[nodiscard]] bool ReadDigits(std::string_view text, std::int64_t& value);

// text without the blanks (space and tab: HTTP's optional white space) at
// either end.
[[nodiscard]] std::string_view TrimmedBlanks(std::string_view text);
// text without white space at either end.
[[nodiscard]] std::string_view TrimmedWhite(std::string_view text);

}  // namespace qvl
