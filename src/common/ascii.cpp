// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ascii.h"

#include <climits>

namespace qvl {

// Bytes compare as unsigned, so those above 127 sort after ASCII; equal terminators end the loop
// before n.
int CompareNoCaseN(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// -1 becomes the largest size_t, so a difference or the terminator ends the comparison.
int CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, static_cast<std::size_t>(-1)); }

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (ToLowerAscii(*text) != ToLowerAscii(*prefix)) return false;
  }
  return true;
}

long ReadDecimal(const char* text) {
  while (IsWhiteChar(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  long value = 0;
  for (; IsDigitChar(*text); ++text) {
    const int digit = *text - '0';
    // Tested before multiplying, so value cannot overflow; a number too large gives LONG_MAX or
    // LONG_MIN.
    if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

bool ReadDigits(std::string_view text, std::int64_t& value) {
  if (text.empty()) return false;
  std::int64_t n = 0;
  for (const char c : text) {
    if (!IsDigitChar(c)) return false;
    const int digit = c - '0';
    if (n > (INT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  value = n;
  return true;
}

namespace {
template <typename Drops>
std::string_view TrimmedBy(std::string_view text, Drops drops) {
  while (!text.empty() && drops(text.front())) text.remove_prefix(1);
  while (!text.empty() && drops(text.back())) text.remove_suffix(1);
  return text;
}
}  // namespace

std::string_view TrimmedBlanks(std::string_view text) {
  return TrimmedBy(text, [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view TrimmedWhite(std::string_view text) { return TrimmedBy(text, IsWhiteChar); }

}  // namespace qvl
