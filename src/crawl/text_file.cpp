/*
 * Replaces a file through a temporary one and a rename, and compares a file's content with a text.
 * Both functions work on raw descriptors and go on after interrupted or partial transfers.
 */
#include "crawl/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qvl {

namespace {

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text; the next round continues behind it.
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

bool WriteTextFile(const char* path, const std::string& text) {
  std::string pattern = std::string(path) + ".~XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; the page is as readable as any other.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const bool written = WriteAll(fd, text);
  // Saved at once, because close and unlink may overwrite errno before the caller reads it.
  int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!closed && written) error = errno;
  if (written && closed && ::rename(name.data(), path) == 0) return true;
  if (written && closed) error = errno;
  ::unlink(name.data());
  errno = error;
  return false;
}

bool FileHoldsText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // A different size settles the answer without reading anything.
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::size_t>(info.st_size) == text.size();
  std::string held(same ? text.size() : 0, '\0');
  std::size_t done = 0;
  while (same && done < held.size()) {
    const ssize_t got = ::read(fd, held.data() + done, held.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the file became shorter after fstat, so it no longer matches.
    if (got <= 0) same = false;
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return same && held == text;
}

}  // namespace qvl
