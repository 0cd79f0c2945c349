// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/temp_dir.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/paths.h"

namespace qvl {
namespace {

constexpr char kPrefix[] = "run-";
constexpr char kLockName[] = "/.lock";
// A directory without its lock yet may be one being made right now.
constexpr std::time_t kUnlockedGraceSeconds = 600;

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  // What stays makes the directory's own removal fail, which is reported.
  (void)std::remove(path);
  return 0;
}

// Depth first and without following links: only what lies inside goes.
void RemoveTree(const std::string& path) { nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

// Locked under a passing name and then renamed: whoever finds the lock
// file finds it held.
std::unique_ptr<FileLock> LockDirectory(const std::string& directory, IoResult& failure) {
  const std::string passing = directory + "/.lock-new";
  FileLock::Attempt attempt = FileLock::TryAcquire(passing);
  if (attempt.result != LockResult::Acquired) {
    // Held: nobody else can know a directory made a moment ago.
    failure = IoResult::Failed(attempt.error != 0 ? attempt.error : EAGAIN);
    return nullptr;
  }
  if (std::rename(passing.c_str(), (directory + kLockName).c_str()) != 0) {
    failure = IoResult::LastError();
    return nullptr;
  }
  return std::move(attempt.lock);
}

bool Abandoned(const std::string& directory) {
  const std::string lockPath = directory + kLockName;
  struct stat info {};
  if (::lstat(lockPath.c_str(), &info) != 0) {
    return ::lstat(directory.c_str(), &info) == 0 &&
           std::time(nullptr) - info.st_mtime > kUnlockedGraceSeconds;
  }
  // Held while the crawl that made it runs; free once it is gone.
  return FileLock::TryAcquire(lockPath).result == LockResult::Acquired;
}

}  // namespace

std::unique_ptr<PrivateTempDir> PrivateTempDir::Create(IoResult* failure) {
  IoResult why;
  // The reason is taken where the call failed: the removal after a lock
  // that failed may change errno.
  const auto fail = [failure, &why]() -> std::unique_ptr<PrivateTempDir> {
    if (failure != nullptr) *failure = why;
    return nullptr;
  };
  std::string parent = CacheDirectory();
  why = MakeDirectoryPath(parent);
  if (!why) return fail();
  std::string pattern = parent + "/" + kPrefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    why = IoResult::LastError();
    return fail();
  }
  std::unique_ptr<FileLock> lock = LockDirectory(buffer.data(), why);
  if (!lock) {
    RemoveTree(buffer.data());
    return fail();
  }
  return std::make_unique<PrivateTempDir>(PrivateTag{}, buffer.data(), std::move(lock));
}

void PrivateTempDir::RemoveAbandoned() {
  const std::string parent = CacheDirectory();
  DIR* directory = ::opendir(parent.c_str());
  if (directory == nullptr) return;
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string path = parent + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && Abandoned(path))
      abandoned.push_back(path);
  }
  // A listing, read only.
  (void)::closedir(directory);
  for (const std::string& path : abandoned) RemoveTree(path);
}

PrivateTempDir::~PrivateTempDir() {
  RemoveTree(path_);
  lock_.reset();
}

}  // namespace qvl
