// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

// The lock on an open descriptor, which the attempt then owns; fd is closed
// unless acquired.
FileLock::Attempt LockDescriptor(int fd, bool named, std::unique_ptr<FileLock> (*make)(int)) {
  FileLock::Attempt attempt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    attempt.error = errno;
    if (errno == EWOULDBLOCK) {
      attempt.result = LockResult::HeldElsewhere;
      if (named) attempt.holder = ReadHolder(fd);
    }
    // The lock was not taken; nothing was written.
    (void)::close(fd);
    return attempt;
  }
  if (named) WriteHolder(fd);
  attempt.result = LockResult::Acquired;
  attempt.lock = make(fd);
  return attempt;
}

bool SameFile(int fd, const std::string& path) {
  struct stat opened {
  }, named{};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

FileLock::Attempt FileLock::TryAcquire(const std::string& path) {
  const auto make = [](int fd) { return std::make_unique<FileLock>(PrivateTag{}, fd); };
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      Attempt failed;
      failed.error = errno;
      return failed;
    }
    Attempt locked = LockDescriptor(fd, true, make);
    if (locked.result != LockResult::Acquired || attempt == 3 || SameFile(locked.lock->fd_, path))
      return locked;
  }
}

FileLock::Attempt FileLock::TryAcquireDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Attempt failed;
    failed.error = errno;
    return failed;
  }
  return LockDescriptor(fd, false, [](int held) { return std::make_unique<FileLock>(PrivateTag{}, held); });
}

FileLock::~FileLock() {
  // Closing releases the lock; the file stays, as removing it would race
  // with a process that has just opened it.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qvl
