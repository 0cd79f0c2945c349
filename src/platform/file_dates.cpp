#include "platform/file_dates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace qvl {

bool ToLocalDateTime(std::time_t when, LocalDateTime* out) {
  struct tm parts;
  if (localtime_r(&when, &parts) == nullptr) return false;
  out->year = parts.tm_year + 1900;
  out->month = parts.tm_mon + 1;
  out->day = parts.tm_mday;
  out->hour = parts.tm_hour;
  out->minute = parts.tm_min;
  out->second = parts.tm_sec;
  return true;
}

bool ToTimeT(const LocalDateTime& when, std::time_t* out) {
  struct tm parts = {};
  parts.tm_year = when.year - 1900;
  parts.tm_mon = when.month - 1;
  parts.tm_mday = when.day;
  parts.tm_hour = when.hour;
  parts.tm_min = when.minute;
  parts.tm_sec = when.second;
  parts.tm_isdst = -1;  // let the zone rules decide
  std::time_t result = mktime(&parts);
  if (result == static_cast<std::time_t>(-1)) {
    // -1 is also one second before the epoch; tell the two apart.
    LocalDateTime back;
    if (!ToLocalDateTime(result, &back) || !(back == when)) return false;
  }
  *out = result;
  return true;
}

LocalDateTime Now() {
  LocalDateTime now;
  static_cast<void>(ToLocalDateTime(time(nullptr), &now));  // the present always converts
  return now;
}

bool GetFileDate(const char* path, LocalDateTime* out) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  return ToLocalDateTime(st.st_mtim.tv_sec, out);
}

bool SetFileDate(const char* path, const LocalDateTime& when) {
  std::time_t seconds;
  if (!ToTimeT(when, &seconds)) return false;
  struct timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return utimensat(AT_FDCWD, path, times, 0) == 0;
}

bool FileExists(const char* path) {
  struct stat st;
  return path != nullptr && path[0] != '\0' && stat(path, &st) == 0;
}

}  // namespace qvl
