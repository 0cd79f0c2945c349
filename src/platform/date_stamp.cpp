// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/date_stamp.h"

#include <stdlib.h>
#include <time.h>

#include "common/little_endian.h"

namespace qvl {
namespace {

long SerialDay(const DateStamp& d) {
  // Years counted from March, so the leap day ends a counted year.
  const long m = (d.month + 9) % 12;
  const long y = d.month <= 2 ? d.year - 1L : d.year;
  // (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31 for April, 61 for May.
  // 29 February 2024 gives 739251 and 1 March 2024 gives 739252.
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + d.day;
}

}  // namespace

void PackDateStamp(const DateStamp& date, unsigned char (&bytes)[kDateStampFileSize]) {
  bytes[0] = date.day;
  bytes[1] = date.month;
  PutLe16(bytes + 2, static_cast<std::uint16_t>(date.year));
  bytes[4] = date.hour;
  bytes[5] = date.minute;
  bytes[6] = date.second;
  bytes[7] = 0;
}

DateStamp UnpackDateStamp(const unsigned char (&bytes)[kDateStampFileSize]) {
  DateStamp d;
  d.day = bytes[0];
  d.month = bytes[1];
  d.year = static_cast<std::int16_t>(GetLe16(bytes + 2));
  d.hour = bytes[4];
  d.minute = bytes[5];
  d.second = bytes[6];
  return d;
}

bool ToDateStamp(std::time_t when, DateStamp* out) {
  struct tm parts;
  if (localtime_r(&when, &parts) == nullptr) return false;
  out->year = static_cast<std::int16_t>(parts.tm_year + 1900);
  out->month = static_cast<std::uint8_t>(parts.tm_mon + 1);
  out->day = static_cast<std::uint8_t>(parts.tm_mday);
  out->hour = static_cast<std::uint8_t>(parts.tm_hour);
  out->minute = static_cast<std::uint8_t>(parts.tm_min);
  out->second = static_cast<std::uint8_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  return true;
}

bool ToTimeT(const DateStamp& when, std::time_t* out) {
  struct tm parts = {};
  parts.tm_year = when.year - 1900;
  parts.tm_mon = when.month - 1;
  parts.tm_mday = when.day;
  parts.tm_hour = when.hour;
  parts.tm_min = when.minute;
  parts.tm_sec = when.second;
  parts.tm_isdst = -1;  // let the zone rules decide
  // mktime normalizes fields that are out of range instead of failing: 31 April comes out as 1 May
  // and counts as success.
  std::time_t result = mktime(&parts);
  if (result == static_cast<std::time_t>(-1)) {
    // -1 is also one second before the epoch; tell the two apart.
    DateStamp back;
    if (!ToDateStamp(result, &back) || !(back == when)) return false;
  }
  *out = result;
  return true;
}

DateStamp DateNow() {
  DateStamp now;
  static_cast<void>(ToDateStamp(time(nullptr), &now));  // the present always converts
  return now;
}

long DaysBetween(const DateStamp& a, const DateStamp& b) { return SerialDay(a) - SerialDay(b); }

// tzset runs even when TZ was already set, because localtime_r, unlike mktime, need not read TZ
// itself.
void PinLocalTimeZone() {
  if (::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
}

}  // namespace qvl
