// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one date type: a local calendar date and time to the second. It is the
// If-Modified-Since date of a request, the date of a URL record and the date
// kept on a stored file.
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace qvl {

struct DateStamp {
  std::uint8_t day = 0;     // 1..31
  std::uint8_t month = 0;   // 1..12
  std::int16_t year = 0;    // four digits
  std::uint8_t hour = 0;    // 0..23
  std::uint8_t minute = 0;  // 0..59
  std::uint8_t second = 0;  // 0..59

  friend bool operator==(const DateStamp&, const DateStamp&) = default;
};

// Size of a DateStamp in a file: day, month, year (16-bit little-endian),
// hour, minute, second, one reserved byte.
constexpr std::size_t kDateStampFileSize = 8;
void PackDateStamp(const DateStamp& date, unsigned char (&bytes)[kDateStampFileSize]);
DateStamp UnpackDateStamp(const unsigned char (&bytes)[kDateStampFileSize]);

// Conversions through localtime_r / mktime (the local time zone, DST chosen
// by mktime). A leap second becomes the last ordinary one.
[[nodiscard]] bool ToDateStamp(std::time_t when, DateStamp* out);
[[nodiscard]] bool ToTimeT(const DateStamp& when, std::time_t* out);

// The current local date and time.
DateStamp DateNow();

// Call once at start-up, before any thread: names the local time zone in TZ
// when it is unset (the same zone), because mktime looks at /etc/localtime
// again on every call while TZ is unset, a file look-up per conversion.
void PinLocalTimeZone();

// Serial day number of a's date minus that of b's; the time of day plays no
// part.
long DaysBetween(const DateStamp& a, const DateStamp& b);

}  // namespace qvl
