#pragma once
// File dates as local dates and times to the second.
#include <ctime>

namespace qvl {

struct LocalDateTime {
  int year = 0;    // e.g. 2024
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59 (60 on a leap second)

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Conversions through localtime_r / mktime (the local time zone, DST chosen
// by mktime).
[[nodiscard]] bool ToLocalDateTime(std::time_t when, LocalDateTime* out);
[[nodiscard]] bool ToTimeT(const LocalDateTime& when, std::time_t* out);

// The current local date and time.
LocalDateTime Now();

// Last-write time of a file; false when it cannot be read.
[[nodiscard]] bool GetFileDate(const char* path, LocalDateTime* out);
// Sets the last-write (and access) time of a file; false on failure.
[[nodiscard]] bool SetFileDate(const char* path, const LocalDateTime& when);

// True when something exists at path (its attributes can be read).
[[nodiscard]] bool FileExists(const char* path);

}  // namespace qvl
