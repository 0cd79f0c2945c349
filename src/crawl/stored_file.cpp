// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/stored_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qvl {

namespace {
std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}
}  // namespace

StoredFile LookAtStoredFile(const char* path) {
  StoredFile file;
  struct stat info {};
  if (path == nullptr || path[0] == '\0' || ::lstat(path, &info) != 0) return file;
  file.exists = true;
  file.regular = S_ISREG(info.st_mode);
  file.link = S_ISLNK(info.st_mode);
  // Asked once: the process never changes who it runs as.
  static const uid_t user = ::geteuid();
  file.ownerReadable = info.st_uid == user && (info.st_mode & S_IRUSR) != 0;
  file.modified = info.st_mtim.tv_sec;
  if (file.regular) {
    file.fingerprint =
        FileFingerprint{static_cast<std::int64_t>(info.st_size), static_cast<std::uint64_t>(info.st_ino),
                        Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  }
  return file;
}

FileFingerprint FingerprintOf(const char* path) { return LookAtStoredFile(path).fingerprint; }

}  // namespace qvl
