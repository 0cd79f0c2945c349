// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/paths.h"

namespace qvl {
namespace {

// A symbolic link is written through, so the link itself survives a save.
std::string ResolveTarget(const char* path) {
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
  }
  return path;
}

// O_EXCL on a fresh random name: never follows or reuses someone else's file.
int CreateTemporary(const std::string& target, mode_t mode, std::string& name) {
  std::random_device seed;
  std::mt19937 generator(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~%08x", static_cast<unsigned>(generator()));
    name = target + suffix;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncDirectory(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Best effort: the rename itself already happened.
  (void)::fsync(fd);
  // A directory opened read only.
  (void)::close(fd);
}

}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::Create(const char* path, AtomicFileOptions options,
                                               IoResult* failure) {
  // The reason is taken where the call failed: what follows may change errno.
  const auto fail = [failure](int error) -> std::unique_ptr<AtomicFile> {
    if (failure != nullptr) *failure = IoResult::Failed(error);
    return nullptr;
  };
  if (!path || !*path) return fail(ENOENT);
  std::string target = options.followLink ? ResolveTarget(path) : std::string(path);
  const mode_t mode = options.ownerOnly ? 0600 : 0666;
  struct stat existing;
  // A link that is replaced lends nothing of its target, not even the mode.
  const bool exists =
      (options.followLink ? ::stat(target.c_str(), &existing) : ::lstat(target.c_str(), &existing)) == 0 &&
      !S_ISLNK(existing.st_mode);
  // Refuse what truncating in place would have refused.
  if (exists && S_ISDIR(existing.st_mode)) return fail(EISDIR);
  if (exists && ::access(target.c_str(), W_OK) != 0) return fail(errno);
  std::string temporary;
  const int fd = CreateTemporary(target, mode, temporary);
  if (fd < 0) return fail(errno);
  // A save by rename keeps the file's mode; a file that now holds a secret
  // loses the rights of group and others before it takes the old one's place.
  if (exists) ::fchmod(fd, existing.st_mode & (options.ownerOnly ? 07700 : 07777));
  return std::make_unique<AtomicFile>(PrivateTag{}, fd, std::move(target), std::move(temporary),
                                      options.durable);
}

AtomicFile::AtomicFile(PrivateTag, int fd, std::string target, std::string temporary, bool durable)
    : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)), durable_(durable) {}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

IoResult AtomicFile::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return IoResult::Failed(EBADF);
  if (failed_) return IoResult::Failed(error_);
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t written = ::write(fd_, bytes, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that stores nothing without saying why: the disk is full.
      error_ = written < 0 ? errno : ENOSPC;
      failed_ = true;
      return IoResult::Failed(error_);
    }
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
  return IoResult{};
}

IoResult AtomicFile::SetDate(const DateStamp& date) {
  std::time_t seconds;
  if (fd_ < 0) return IoResult::Failed(EBADF);
  if (!ToTimeT(date, &seconds)) return IoResult::Failed(EINVAL);
  struct timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::futimens(fd_, times) == 0 ? IoResult{} : IoResult::LastError();
}

IoResult AtomicFile::Commit() {
  if (fd_ < 0) return IoResult::Failed(EBADF);
  // The first failure's reason: a marked writer's is its own (none here).
  IoResult result = failed_ ? IoResult::Failed(error_) : IoResult{};
  if (result && durable_ && ::fsync(fd_) != 0) result = IoResult::LastError();
  if (::close(fd_) != 0 && result) result = IoResult::LastError();
  fd_ = -1;
  if (result && ::rename(temporary_.c_str(), target_.c_str()) != 0) result = IoResult::LastError();
  if (result) {
    temporary_.clear();
    if (durable_) SyncDirectory(target_);
    return result;
  }
  Discard();
  return result;
}

bool IsAtomicTemporaryName(std::string_view name) {
  // The target's name, ".~" and the eight hexadecimal digits CreateTemporary gives.
  constexpr std::size_t kSuffix = 2 + 8;
  if (name.size() <= kSuffix || name.substr(name.size() - kSuffix, 2) != ".~") return false;
  for (const char c : name.substr(name.size() - 8)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

IoResult WriteFileAtomically(const char* path, std::string_view text, AtomicFileOptions options) {
  IoResult made;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, options, &made);
  if (!file) return made;
  const IoResult written = file->Write(text);
  if (!written) return written;
  return file->Commit();
}

}  // namespace qvl
