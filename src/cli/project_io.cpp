// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/project_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/arguments.h"
#include "crawl/crawl_preflight.h"
#include "platform/file_dates.h"
#include "project/project_file.h"

namespace qvl::cli {

// realpath resolves only what exists, so a directory still to be created is joined to the current
// one by hand: in /srv/web, "./a/b" loses its "./" and gives "/srv/web/a/b". A ".." in such a path
// stays as typed.
std::string AbsoluteDirectory(const std::string& dir) {
  if (dir.empty()) return dir;
  char resolved[PATH_MAX];
  if (::realpath(dir.c_str(), resolved) != nullptr) return resolved;
  if (dir[0] == '/') return dir;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return dir;
  std::string rest = dir;
  while (rest.compare(0, 2, "./") == 0) rest.erase(0, rest.find_first_not_of('/', 1));
  if (rest == ".") rest.clear();
  std::string absolute = cwd;
  if (!rest.empty()) absolute += (absolute == "/" ? "" : "/") + rest;
  return absolute;
}

std::unique_ptr<TProject> ReadProjectFile(const char* path, std::FILE* err) {
  auto project = NewProject();
  ProjectLoadProblem problem;
  const ProjectLoad loaded = LoadProject(path, *project, &problem);
  if (loaded == ProjectLoad::Loaded) return project;
  if (loaded == ProjectLoad::Damaged) {
    std::fprintf(err, "qvl: %s is damaged: %s\n", path, problem.damagedField.c_str());
    return nullptr;
  }
  struct stat info {};
  std::FILE* probe = std::fopen(path, "rb");
  if (probe == nullptr) {
    std::fprintf(err, "qvl: %s: cannot open the project: %s\n", path, std::strerror(errno));
  } else if (::fstat(::fileno(probe), &info) == 0 && S_ISDIR(info.st_mode)) {
    // Opened only to look at it.
    (void)std::fclose(probe);
    std::fprintf(err, "qvl: %s: is a directory, not a project file\n", path);
  } else {
    // Opened only to look at it.
    (void)std::fclose(probe);
    std::fprintf(err, "qvl: %s: not a project file\n", path);
  }
  return nullptr;
}

bool ReadPreferences(TPreferences* prefs, const char* path, std::FILE* err, BrowserLookup lookup) {
  if (LoadStartupPreferences(prefs, path, lookup) == 1 || !FileExists(path)) return true;
  std::fprintf(err, "qvl: %s: cannot read the preferences; using the defaults\n", path);
  return false;
}

bool WriteProjectFile(const char* path, const TProject& project, std::FILE* err) {
  const IoResult saved = SaveProject(path, project);
  if (saved) return true;
  std::fprintf(err, "qvl: %s: cannot save the project%s%s\n", path, saved.error != 0 ? ": " : "",
               saved.error != 0 ? std::strerror(saved.error) : "");
  return false;
}

bool ParseEntryNumber(const char* text, const TProject& project, int* index, std::FILE* err) {
  long number = 0;
  // In a project without entries the range 1 to 0 admits no number.
  if (!ParseBoundedInt(text, 1, project.Entries.Count(), &number)) {
    std::fprintf(err, "qvl: no entry number '%s' (the project has %d entries; see qvl list)\n", text,
                 project.Entries.Count());
    return false;
  }
  *index = static_cast<int>(number - 1);
  return true;
}

bool LockProjectForWriting(const TProject& project, const char* path, ProjectLock* lock, std::FILE* err,
                           const char* refusal) {
  ProjectLockAttempt attempt = LockProjectToWrite(project, path);
  switch (attempt.result) {
    case LockResult::Acquired:
      *lock = std::move(attempt.lock);
      return true;
    case LockResult::HeldElsewhere:
      std::fprintf(err, "qvl: %s%s\n", attempt.message.c_str(), refusal);
      return false;
    case LockResult::Failed:
      // A directory where no lock can be made holds no crawl either.
      return true;
  }
  return true;
}

std::unique_ptr<TProject> ReadProjectForWriting(const char* path, ProjectLock* lock, std::FILE* err) {
  auto project = ReadProjectFile(path, err);
  if (!project ||
      !LockProjectForWriting(*project, path, lock, err, "; the project file is left as it is until it ends"))
    return nullptr;
  // Read again under the lock: a crawl may have saved what it learnt
  // between the first read and the lock.
  return lock->file ? ReadProjectFile(path, err) : std::move(project);
}

}  // namespace qvl::cli
