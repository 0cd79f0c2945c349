// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private temporary directory for one running crawl, so that two running
// copies of the program never share temporary files.
#include <memory>
#include <string>

#include "common/io_result.h"
#include "platform/file_lock.h"

namespace qvl {

class PrivateTempDir {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // Makes a fresh directory (mkdtemp, mode 0700) under CacheDirectory(),
  // locked for as long as the object lives; null when it cannot be made
  // (failure, when given, says why).
  [[nodiscard]] static std::unique_ptr<PrivateTempDir> Create(IoResult* failure = nullptr);

  // Removes the directories that crawls which ended without their ending
  // (a kill, a crash) left behind: those whose lock nobody holds.
  static void RemoveAbandoned();

  // Removes the directory and every file in it.
  ~PrivateTempDir();
  // Only Create() can name the tag.
  PrivateTempDir(PrivateTag, std::string path, std::unique_ptr<FileLock> lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  // Absolute path, no trailing "/".
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<FileLock> lock_;
};

}  // namespace qvl
