// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/confined_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qvl {

namespace {

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The real path of the nearest existing level, followed by the names below
// it that do not exist (yet, or any more): a removal may have taken the
// base directory itself.
std::string RealPathOrParent(const std::string& path) {
  std::string probe = path;
  std::string tail;
  for (;;) {
    const std::string real = RealPath(probe);
    if (!real.empty()) return real == "/" && !tail.empty() ? tail : real + tail;
    if (errno != ENOENT) return std::string();
    // A link that leads nowhere leads nowhere known.
    struct stat info {};
    if (::lstat(probe.c_str(), &info) == 0) return std::string();
    const std::size_t slash = probe.rfind('/');
    if (slash == std::string::npos) return std::string();
    const std::string name = probe.substr(slash + 1);
    // Nothing resolves the dots of names that are not there.
    if (name == "." || name == "..") return std::string();
    tail = "/" + name + tail;
    probe = slash == 0 ? "/" : probe.substr(0, slash);
  }
}

bool InsideReal(const std::string& real, const std::string& realBase) {
  if (real.empty() || realBase.empty()) return false;
  if (real == realBase || realBase == "/") return true;
  return real.size() > realBase.size() && real.compare(0, realBase.size(), realBase) == 0 &&
         real[realBase.size()] == '/';
}

int OpenLevel(int parent, const char* name, bool follow) {
  int fd;
  do {
    fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ConfinedDirectory FailedWith(int error) {
  ConfinedDirectory result;
  result.error = error;
  return result;
}

}  // namespace

ConfinedDirectory MakeConfinedDirectories(const std::string& base, const std::string& directory) {
  std::string root = base;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (directory.compare(0, root.size(), root) != 0 ||
      (directory.size() > root.size() && directory[root.size()] != '/' && root != "/")) {
    return FailedWith(EINVAL);
  }
  // The base directory is the user's choice, a link or not.
  Descriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.Get() < 0) return FailedWith(errno);
  std::string realBase;
  std::size_t start = root.size();
  while (start < directory.size()) {
    while (start < directory.size() && directory[start] == '/') ++start;
    if (start >= directory.size()) break;
    std::size_t end = directory.find('/', start);
    if (end == std::string::npos) end = directory.size();
    const std::string name = directory.substr(start, end - start);
    int next = OpenLevel(current.Get(), name.c_str(), false);
    if (next < 0 && errno == ENOENT) {
      // Stored sites get the user's usual permissions: the umask decides.
      if (::mkdirat(current.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return FailedWith(errno);
      next = OpenLevel(current.Get(), name.c_str(), false);
    }
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      const int error = errno;
      struct stat info {};
      if (::fstatat(current.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
        return FailedWith(error);
      const std::string link = directory.substr(0, end);
      if (realBase.empty()) realBase = RealPath(root);
      if (!InsideReal(RealPath(link), realBase)) {
        ConfinedDirectory out;
        out.result = Confinement::LinkOut;
        out.link = link;
        return out;
      }
      next = OpenLevel(current.Get(), name.c_str(), true);
    }
    if (next < 0) return FailedWith(errno);
    current.Reset(next);
    start = end;
  }
  ConfinedDirectory made;
  made.result = Confinement::Inside;
  return made;
}

bool RealPathInside(const std::string& path, const std::string& base) {
  return InsideReal(RealPathOrParent(path), RealPathOrParent(base));
}

OpenedFile OpenReplacingLink(const char* path, int flags, mode_t mode) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd;
    do {
      fd = ::open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return {fd, 0};
    if (errno != ELOOP) return {-1, errno};
    // No link after all, or one that cannot be removed: refused as a link.
    struct stat info {};
    if (::lstat(path, &info) != 0 || !S_ISLNK(info.st_mode) || ::unlink(path) != 0) return {-1, ELOOP};
  }
  return {-1, ELOOP};
}

std::string LinkTarget(const char* path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace qvl
