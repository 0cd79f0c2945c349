// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_dates.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qvl {

bool GetFileDate(const char* path, DateStamp* out) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  return ToDateStamp(st.st_mtim.tv_sec, out);
}

IoResult SetFileDate(const char* path, const DateStamp& when) {
  std::time_t seconds;
  if (!ToTimeT(when, &seconds)) return IoResult::Failed(EINVAL);
  struct timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  // A link is dated itself, never its target.
  return utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) == 0 ? IoResult{} : IoResult::LastError();
}

bool FileExists(const char* path) {
  struct stat st;
  return path != nullptr && path[0] != '\0' && stat(path, &st) == 0;
}

}  // namespace qvl
