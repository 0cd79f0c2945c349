/*
 * Converts DateStamp to and from the platform's local time, its eight file bytes and the HTTP date
 * text, and counts days between dates. Dates from the clock and from files enter through
 * FromLocal, which narrows the fields and caps the seconds in one place. Only FormatHttpDate
 * leaves local time; packing and day counts use the fields as they stand, with no time zone.
 */
#include "net/date_stamp.h"

#include <cstdio>
#include <ctime>

#include "common/little_endian.h"
#include "platform/file_dates.h"

namespace qvl {
namespace {

DateStamp FromLocal(const LocalDateTime& t) {
  DateStamp d;
  d.day = static_cast<std::uint8_t>(t.day);
  d.month = static_cast<std::uint8_t>(t.month);
  d.year = static_cast<std::int16_t>(t.year);
  d.hour = static_cast<std::uint8_t>(t.hour);
  d.minute = static_cast<std::uint8_t>(t.minute);
  // A leap second is kept as the last ordinary one.
  d.second = static_cast<std::uint8_t>(t.second > 59 ? 59 : t.second);
  return d;
}

LocalDateTime ToLocal(const DateStamp& d) {
  LocalDateTime t;
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  t.hour = d.hour;
  t.minute = d.minute;
  t.second = d.second;
  return t;
}

// Only differences of the result have a meaning. (153 * m + 2) / 5 counts the days in the m whole
// months since March. For 29 February 2024, m is 11 and y is 2023, giving 739251; for 1 March
// 2024, m is 0 and y is 2024, giving 739252, one day later.
long SerialDay(const DateStamp& d) {
  // Years counted from March, so the leap day ends a counted year.
  const long m = (d.month + 9) % 12;
  const long y = d.month <= 2 ? d.year - 1L : d.year;
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + d.day;
}

}  // namespace

void PackDateStamp(const DateStamp& date, unsigned char (&bytes)[kDateStampFileSize]) {
  bytes[0] = date.day;
  bytes[1] = date.month;
  // The cast keeps the bits, so even a negative year comes back unchanged through the int16_t cast
  // in UnpackDateStamp.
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

DateStamp DateNow() { return FromLocal(Now()); }

void FormatHttpDate(char (&output)[kHttpDateSize], const DateStamp& date) {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t when = 0;
  std::tm gmt{};
  if (!ToTimeT(ToLocal(date), &when) || gmtime_r(&when, &gmt) == nullptr) {
    // An impossible local date: write it as it stands rather than garbage.
    gmt = std::tm{};
    // std::tm counts years from 1900 and months from 0: November 1994 becomes 94 and 10.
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

bool ReadFileDate(const char* path, DateStamp* date) {
  LocalDateTime t;
  if (!GetFileDate(path, &t)) return false;
  *date = FromLocal(t);
  return true;
}

bool SetFileDate(const DateStamp& date, const char* path) {
  if (!FileExists(path)) return false;
  // This is the platform's overload, which takes the path first; the argument order is what keeps
  // the function from calling itself.
  return SetFileDate(path, ToLocal(date));
}

long DaysBetween(const DateStamp& a, const DateStamp& b) { return SerialDay(a) - SerialDay(b); }

}  // namespace qvl
