#pragma once
// A local calendar date and time to the second: the If-Modified-Since date of
// a request, the date of a URL record, and the date kept on a stored file.
#include <cstddef>
#include <cstdint>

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

DateStamp DateNow();

// "Sun, 06 Nov 1994 08:49:37 GMT": the local date converted to GMT.
constexpr std::size_t kHttpDateSize = 32;
void FormatHttpDate(char (&output)[kHttpDateSize], const DateStamp& date);

// The file's last-write time; false (date unchanged) when it cannot be read.
bool ReadFileDate(const char* path, DateStamp* date);
// Sets the last-write time of an existing file; never creates one.
bool SetFileDate(const DateStamp& date, const char* path);

// Serial day number of a's date minus that of b's; the time of day plays no
// part.
long DaysBetween(const DateStamp& a, const DateStamp& b);

}  // namespace qvl
