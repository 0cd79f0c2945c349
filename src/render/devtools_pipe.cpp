// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/devtools_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace qvl {

void MessageFramer::Feed(const char* data, std::size_t size, std::vector<std::string>& messages) {
  std::size_t at = 0;
  while (at < size) {
    const void* found = std::memchr(data + at, '\0', size - at);
    const std::size_t end =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
    if (!skipping_) {
      if (partial_.size() + (end - at) > limit_) {
        partial_.clear();
        skipping_ = true;
        ++dropped_;
      } else {
        partial_.append(data + at, end - at);
      }
    }
    if (found == nullptr) return;
    if (!skipping_) messages.push_back(std::move(partial_));
    partial_.clear();
    skipping_ = false;
    at = end + 1;
  }
}

DevToolsPipe::~DevToolsPipe() { Stop(); }

namespace {

// A descriptor at 10 or above, so that placing it at 3 and 4 in the child
// cannot overwrite the other one.
int HighDescriptor(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 10); }

void CloseFd(int& fd) {
  if (fd >= 0) static_cast<void>(::close(fd));  // nothing is left to flush
  fd = -1;
}

}  // namespace

bool DevToolsPipe::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         std::string* why) {
  Stop();
  int ends[2] = {-1, -1};
  // One socket serves as both of the child's descriptors; a socket (unlike a
  // pipe) is written with MSG_NOSIGNAL, so a browser that died costs no
  // SIGPIPE.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
    *why = std::string("no socket pair: ") + std::strerror(errno);
    return false;
  }
  int child = HighDescriptor(ends[1]);
  CloseFd(ends[1]);
  // The child's end must block: the browser reads it as a plain pipe.
  if (child >= 0) static_cast<void>(::fcntl(child, F_SETFL, 0));  // a failure leaves it usable
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& variable : environment) env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, child, 3);
  posix_spawn_file_actions_adddup2(&actions, child, 4);
  // A group of its own: Stop ends the renderers and helpers with it.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed =
      child < 0 ? errno : ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseFd(child);
  if (failed != 0) {
    CloseFd(ends[0]);
    *why = argv[0] + ": " + std::strerror(failed);
    return false;
  }
  pid_ = pid;
  toBrowser_ = ends[0];
  fromBrowser_ = ends[0];
  outgoing_.clear();
  written_ = 0;
  framer_ = MessageFramer(64 * 1024 * 1024);
  return true;
}

void DevToolsPipe::Send(const std::string& message) {
  if (pid_ <= 0) return;
  outgoing_ += message;
  outgoing_.push_back('\0');
  Flush();
}

void DevToolsPipe::Flush() {
  while (toBrowser_ >= 0 && written_ < outgoing_.size()) {
    const ssize_t n =
        ::send(toBrowser_, outgoing_.data() + written_, outgoing_.size() - written_, MSG_NOSIGNAL);
    if (n > 0) {
      written_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full for now, or closed: Read notices the end
    }
  }
  if (written_ == outgoing_.size()) {
    outgoing_.clear();
    written_ = 0;
  }
}

PipeRead DevToolsPipe::Read(std::vector<std::string>& messages) {
  if (fromBrowser_ < 0) return PipeRead::Closed;
  char buffer[65536];
  for (int rounds = 0; rounds < 64; ++rounds) {
    const ssize_t n = ::recv(fromBrowser_, buffer, sizeof buffer, 0);
    if (n > 0) {
      framer_.Feed(buffer, static_cast<std::size_t>(n), messages);
    } else if (n == 0) {
      return PipeRead::Closed;
    } else if (errno == EINTR) {
      continue;
    } else {
      return errno == EAGAIN || errno == EWOULDBLOCK ? PipeRead::Open : PipeRead::Closed;
    }
  }
  return PipeRead::Open;  // more may wait: the next step reads on
}

namespace {

// How long the browser is given to close its profile and end its helpers
// after being asked; a browser that hangs is ended by force after it.
constexpr int kStopGraceMs = 2000;
constexpr int kStopPollMs = 10;

// Whether the child has ended, without reaping it: while it is unreaped its
// process number, and so its group's, cannot be given to another process.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) return true;  // not our child any more: nothing to wait for
  }
  return info.si_pid == pid;
}

}  // namespace

void DevToolsPipe::Stop() {
  // Closed first: a browser that writes while it ends meets a closed socket,
  // never a full one it would wait on.
  CloseFd(toBrowser_);
  fromBrowser_ = -1;
  if (pid_ > 0) {
    // Then asked to end, so it can close its profile's files and its
    // helpers; the group hears it too, in case the browser cannot pass it on.
    static_cast<void>(::kill(-pid_, SIGTERM));  // the group may be gone already
    for (int waitedMs = 0; waitedMs < kStopGraceMs && !HasEnded(pid_); waitedMs += kStopPollMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
    // The whole group: renderers and helpers must not outlive the crawl,
    // even when the browser itself has ended.
    static_cast<void>(::kill(-pid_, SIGKILL));  // the group may be gone already
    static_cast<void>(::kill(pid_, SIGKILL));
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  outgoing_.clear();
  written_ = 0;
}

}  // namespace qvl
