// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qvl {

namespace {

long ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

void WriteHolder(int fd) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
  if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text, static_cast<std::size_t>(length), 0) == length) return;
  // The lock holds without the id; a second process just cannot name us.
}

}  // namespace

FileLock::Attempt FileLock::TryAcquire(const std::string& path) {
  Attempt attempt;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    attempt.error = errno;
    return attempt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    attempt.error = errno;
    if (errno == EWOULDBLOCK) {
      attempt.result = LockResult::HeldElsewhere;
      attempt.holder = ReadHolder(fd);
    }
    ::close(fd);
    return attempt;
  }
  WriteHolder(fd);
  attempt.result = LockResult::Acquired;
  attempt.lock = std::make_unique<FileLock>(PrivateTag{}, fd);
  return attempt;
}

FileLock::~FileLock() {
  // Closing releases the lock; the file stays, as removing it would race
  // with a process that has just opened it.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qvl
