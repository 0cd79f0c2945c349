#include "crawl/should_fetch.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/date_stamp.h"
#include "platform/file_dates.h"

namespace qvl {

bool ShouldFetch(const char* localPath, bool rebuild, int daysUpdate, const DateStamp& now,
                 DateStamp* fileDate) {
  if (rebuild) return true;
  // One look at the file tells both whether it holds anything and its date.
  struct stat info {};
  if (::stat(localPath, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return true;
  if (::access(localPath, R_OK) != 0) return true;
  DateStamp date;
  if (!ToDateStamp(info.st_mtim.tv_sec, &date)) return true;
  if (fileDate != nullptr) *fileDate = date;
  return DaysBetween(now, date) >= daysUpdate;
}

}  // namespace qvl
