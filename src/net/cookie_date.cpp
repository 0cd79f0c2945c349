// SPDX-License-Identifier: GPL-3.0-or-later
// The cookie date algorithm: servers send Expires in many shapes
// ("Wed, 09-Jun-21 10:18:14 GMT", "Jun 9 2021 10:18:14"), so the date is
// read from its tokens in any order, as browsers do.
#include <string_view>

#include "common/ascii.h"
#include "net/cookie_jar.h"

namespace qvl {
namespace {

bool IsDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Leading digits (at least min, at most max) of token, followed by anything
// that is no digit; false otherwise.
bool LeadingNumber(std::string_view token, int min, int max, int* value, std::size_t* used) {
  std::size_t n = 0;
  int v = 0;
  while (n < token.size() && IsDigitChar(token[n]) && n < static_cast<std::size_t>(max)) {
    v = v * 10 + (token[n] - '0');
    ++n;
  }
  if (n < static_cast<std::size_t>(min) || (n < token.size() && IsDigitChar(token[n]))) return false;
  *value = v;
  if (used != nullptr) *used = n;
  return true;
}

bool ReadTime(std::string_view token, int* h, int* m, int* s) {
  int* parts[] = {h, m, s};
  for (int i = 0; i < 3; ++i) {
    std::size_t used = 0;
    if (!LeadingNumber(token, 1, 2, parts[i], &used)) return false;
    token.remove_prefix(used);
    if (i < 2) {
      if (token.empty() || token[0] != ':') return false;
      token.remove_prefix(1);
    }
  }
  return true;
}

int MonthOf(std::string_view token) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return 0;
  for (int i = 0; i < 12; ++i) {
    if (CompareNoCaseN(token.data(), kMonths[i], 3) == 0) return i + 1;
  }
  return 0;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

bool ParseCookieDate(std::string_view text, std::int64_t* seconds) {
  bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  while (!text.empty()) {
    std::size_t start = 0;
    while (start < text.size() && IsDelimiter(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t end = start;
    while (end < text.size() && !IsDelimiter(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view token = text.substr(start, end - start);
    text.remove_prefix(end);
    if (token.empty()) continue;
    if (!haveTime && ReadTime(token, &hour, &minute, &second)) {
      haveTime = true;
    } else if (!haveDay && LeadingNumber(token, 1, 2, &day, nullptr)) {
      haveDay = true;
    } else if (!haveMonth && (month = MonthOf(token)) != 0) {
      haveMonth = true;
    } else if (!haveYear && LeadingNumber(token, 2, 4, &year, nullptr)) {
      haveYear = true;
    }
  }
  if (!haveTime || !haveDay || !haveMonth || !haveYear) return false;
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return false;
  *seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
             hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace qvl
