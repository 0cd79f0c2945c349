// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_date.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace qvl {
namespace {

// Indexed by tm_mon, which counts from 0: "Nov" is 10.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

void FormatHttpDate(char (&output)[kHttpDateSize], const DateStamp& date) {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::time_t when = 0;
  std::tm gmt{};
  if (!ToTimeT(date, &when) || gmtime_r(&when, &gmt) == nullptr) {
    // An impossible local date: write it as it stands rather than garbage.
    gmt = std::tm{};
    gmt.tm_year = date.year - 1900;
    gmt.tm_mon = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
    gmt.tm_mday = date.day;
    gmt.tm_hour = date.hour;
    gmt.tm_min = date.minute;
    gmt.tm_sec = date.second;
  }
  const int weekday = gmt.tm_wday >= 0 && gmt.tm_wday < 7 ? gmt.tm_wday : 0;
  const int month = gmt.tm_mon >= 0 && gmt.tm_mon < 12 ? gmt.tm_mon : 0;
  std::snprintf(output, sizeof output, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[weekday], gmt.tm_mday,
                kMonths[month], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
}

bool ReadHttpDate(const char* text, std::time_t& when) {
  char month[4] = "";
  std::tm tm{};
  // %*3s skips the weekday without counting it, so a full match gives 6.
  if (std::sscanf(text, "%*3s, %2d %3s %4d %2d:%2d:%2d GMT", &tm.tm_mday, month, &tm.tm_year, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6) {
    return false;
  }
  // Stays -1 when no name matches; case counts, so "nov" is refused.
  tm.tm_mon = -1;
  for (int m = 0; m < 12; ++m) {
    if (std::strcmp(month, kMonths[m]) == 0) tm.tm_mon = m;
  }
  if (tm.tm_mon < 0) return false;
  tm.tm_year -= 1900;
  // timegm takes the fields as GMT, where mktime would apply the local zone. Its error value -1
  // also means one second before 1970, so that time is refused too.
  when = timegm(&tm);
  return when != static_cast<std::time_t>(-1);
}

}  // namespace qvl
