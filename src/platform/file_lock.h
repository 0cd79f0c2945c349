// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An exclusive lock held on a lock file for as long as the object lives, so
// that only one process at a time works on what the file guards. The lock
// is the kernel's (flock): it goes with the process, however that ends.
#include <memory>
#include <string>

namespace qvl {

enum class LockResult { Acquired, HeldElsewhere, Failed };

class FileLock {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  struct Attempt {
    LockResult result = LockResult::Failed;
    std::unique_ptr<FileLock> lock;  // set when acquired
    long holder = 0;                 // HeldElsewhere: the holder's process id, 0 when unknown
    int error = 0;                   // Failed: errno
  };

  // Never waits: a lock held by another process is reported at once. The
  // holder writes its process id into the file.
  // A lock file removed or replaced by hand between its opening and its
  // locking is opened again, so two processes never hold two files of one
  // name.
  [[nodiscard]] static Attempt TryAcquire(const std::string& path);
  // The directory itself, which cannot be removed by hand while it holds
  // what it guards; the holder is never named.
  [[nodiscard]] static Attempt TryAcquireDirectory(const std::string& path);

  FileLock(PrivateTag, int fd) : fd_(fd) {}
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  int fd_ = -1;
};

}  // namespace qvl
