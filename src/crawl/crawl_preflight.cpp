// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_preflight.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crawl/crawl_database.h"
#include "crawl/local_storage.h"
#include "platform/paths.h"

namespace qvl {

namespace {
std::string BaseDirectoryOf(const TProject& project) {
  return project.BaseDir[0] != '\0' ? project.BaseDir : DefaultBaseDirectory();
}
}  // namespace

std::string CrawlStartProblem(const TProject& project, const char* projectFile) {
  if (project.Entries.Count() == 0) return {};
  if (projectFile == nullptr || projectFile[0] == '\0') {
    return "Please save the project first: the files kept beside the stored pages are named after it.";
  }
  const std::string base = BaseDirectoryOf(project);
  const IoResult made = CreateDirectories(base);
  if (!made) return "The base directory " + base + " cannot be created: " + std::strerror(made.error) + ".";
  if (::access(base.c_str(), W_OK | X_OK) != 0) {
    return "The base directory " + base + " cannot be written: " + std::strerror(errno) + ".";
  }
  const StorageLayout layout = MakeStorageLayout(base.c_str(), projectFile, project.StorageMode, "");
  // Taken and let go at once: only whether another process holds it counts here.
  const ProjectLockAttempt attempt = LockProjectFiles(layout);
  if (attempt.result == LockResult::HeldElsewhere) return attempt.message;
  return {};
}

ProjectLockAttempt LockProjectToWrite(const TProject& project, const char* projectFile) {
  const std::string base = BaseDirectoryOf(project);
  struct stat info {};
  if (::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return LockProjectFiles(MakeStorageLayout(base.c_str(), projectFile, project.StorageMode, ""));
}

}  // namespace qvl
