#include "crawl/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_dates.h"

namespace qvl {

namespace {

bool CopyBytes(int in, int out) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

}  // namespace

bool CopyFileWithDate(const char* from, const char* to, const DateStamp& date) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  const bool copied = CopyBytes(in, out);
  ::close(in);
  const bool closed = ::close(out) == 0;
  if (!copied || !closed) {
    ::unlink(to);
    return false;
  }
  // The date decides when the copy is fetched again; without it the copy
  // would pass for a new one.
  if (!SetFileDate(to, date)) {
    ::unlink(to);
    return false;
  }
  return true;
}

bool MoveFileOver(const char* from, const char* to) {
  if (std::rename(from, to) == 0) return true;
  if (errno != EXDEV) return false;
  DateStamp date;
  if (!GetFileDate(from, &date)) date = DateNow();
  // Copied beside the target first, so a failed copy never costs the old file.
  const std::string part = std::string(to) + ".qvl-part";
  if (!CopyFileWithDate(from, part.c_str(), date)) return false;
  if (std::rename(part.c_str(), to) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  ::unlink(from);
  return true;
}

}  // namespace qvl
