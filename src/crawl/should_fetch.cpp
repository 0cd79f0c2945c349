#include "crawl/should_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_dates.h"

namespace qvl {

namespace {

// The file can be opened for reading and holds at least one byte.
bool IsReadableNonEmptyFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  close(fd);
  return ok;
}

}  // namespace

bool ShouldFetch(const char* localPath, bool rebuild, int daysUpdate, const DateStamp& now,
                 DateStamp* fileDate) {
  if (rebuild) return true;
  if (!IsReadableNonEmptyFile(localPath)) return true;
  DateStamp date;
  if (!GetFileDate(localPath, &date)) return true;
  if (fileDate != nullptr) *fileDate = date;
  return DaysBetween(now, date) >= daysUpdate;
}

}  // namespace qvl
