// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace qvl {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// XDG base directories must be absolute; relative values are ignored.
std::string XdgBase(const char* variable, const char* fallbackUnderHome) {
  std::string value = EnvOrEmpty(variable);
  if (!value.empty() && value[0] == '/') return value;
  return HomeDirectory() + "/" + fallbackUnderHome;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  buffer[n] = '\0';
  return DirectoryOf(buffer);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string HomeDirectory() {
  std::string home = EnvOrEmpty("HOME");
  if (home.empty()) {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found null, so both are tested. pw_dir points into
    // buffer and is copied while that still exists.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) home = found->pw_dir;
  }
  if (home.empty()) home = "/";
  return WithoutTrailingSlash(home);
}

std::string ConfigDirectory() {
  std::string own = EnvOrEmpty("QUORVALEN_HOME");
  if (!own.empty()) return WithoutTrailingSlash(own);
  return WithoutTrailingSlash(XdgBase("XDG_CONFIG_HOME", ".config")) + "/quorvalen";
}

std::string CacheDirectory() {
  return WithoutTrailingSlash(XdgBase("XDG_CACHE_HOME", ".cache")) + "/quorvalen";
}

IoResult MakeDirectoryPath(const std::string& path) {
  if (path.empty()) return IoResult::Failed(ENOENT);
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string level = path.substr(0, i);
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return IoResult::LastError();
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return IoResult::LastError();
  return S_ISDIR(st.st_mode) ? IoResult{} : IoResult::Failed(ENOTDIR);
}

IoResult EnsureConfigDirectory() { return MakeDirectoryPath(ConfigDirectory()); }

std::string DefaultBaseDirectory() {
  std::string home = HomeDirectory();
  // Joining with a slash here would give "//QvlSites".
  if (home == "/") return std::string("/") + kDefaultBaseName;
  return home + "/" + kDefaultBaseName;
}

std::string HelpFilePath() {
  const std::string exeDir = ExecutableDirectory();
  if (exeDir.empty()) return std::string("/usr/share/quorvalen/") + kHelpFileName;
  // Installed: the data directory as the build configured it, relative to
  // bin/, so a package may be unpacked anywhere.
  const std::string installed = exeDir + "/" + QVL_DATA_FROM_BIN + "/" + kHelpFileName;
  if (IsRegularFile(installed)) return installed;
  // A build tree holds share/quorvalen at its top (a link to the source's
  // copy), one or two levels above its programs.
  std::string above = exeDir;
  for (int level = 0; level < 2 && above != "/"; ++level) {
    above = DirectoryOf(above);
    std::string inTree = above + "/share/quorvalen/" + kHelpFileName;
    if (IsRegularFile(inTree)) return inTree;
  }
  return installed;
}

int DriveOf(const char*) { return 0; }

}  // namespace qvl
