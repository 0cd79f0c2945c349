// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qvl_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace qvl::testing_support {

namespace {
// Called only in the child, so the test's own environment stays as it was. Replacing HOME and the
// XDG variables keeps the settings of the user running the tests out of the result.
void SetEnvironment(const std::string& home) {
  // A level below home, so that it is missing until qvl first writes there.
  ::setenv("QUORVALEN_HOME", ConfigDirectoryUnder(home).c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (home + "/etc").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (home + "/share").c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
}

// Does not return. The parent sees 126 if dir cannot be entered and 127 if the program cannot be
// run. _exit skips the exit handlers and buffered output copied from the test process.
void Exec(const std::vector<std::string>& args, const std::string& home, const std::string& dir) {
  SetEnvironment(home);
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  const std::string program = QvlPath();
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Returns -1 with in, out and err untouched if a pipe cannot be made.
int Spawn(const std::vector<std::string>& args, const std::string& home, const std::string& dir, int* in,
          int* out, int* err) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return -1;
  const int pid = ::fork();
  if (pid == 0) {
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // The originals must go once they are duplicated. If the child kept the writing end of its own
    // input, it would never see that input end.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
    Exec(args, home, dir);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  *in = inPipe[1];
  *out = outPipe[0];
  *err = errPipe[0];
  return pid;
}

// The form a shell uses: a child ended by SIGKILL, signal 9, gives 137.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}
}  // namespace

// The environment variable, if set, takes precedence over the build directory compiled in.
std::string QvlPath() {
  const char* dir = std::getenv("QVL_BINARY_DIR");
  return std::string(dir != nullptr ? dir : QVL_BUILD_DIR) + "/src/cli/qvl";
}

std::string ConfigDirectoryUnder(const std::string& home) { return home + "/quorvalen"; }

QvlResult RunQvl(const std::vector<std::string>& args, const std::string& home, const std::string& dir,
                 const std::string& input) {
  QvlProcess process(args, home, dir, input);
  return process.Finish();
}

QvlResult RunQvlOnTerminal(const std::vector<std::string>& args, const std::string& home,
                           const std::string& dir, int cols, int rows) {
  QvlResult result;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  int terminal = -1;
  // The child's standard output and standard error are both this terminal, so their text arrives
  // mixed in out.
  const int pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return result;
  if (pid == 0) Exec(args, home, dir);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(terminal);
  // Waiting comes after reading, because a program blocked on a full terminal buffer would never
  // exit.
  int raw = 0;
  if (::waitpid(pid, &raw, 0) == pid) result.status = StatusOf(raw);
  return result;
}

QvlProcess::QvlProcess(const std::vector<std::string>& args, const std::string& home, const std::string& dir,
                       const std::string& input) {
  // qvl may exit before reading its input.
  ::signal(SIGPIPE, SIG_IGN);
  int in = -1;
  pid_ = Spawn(args, home, dir, &in, &outFd_, &errFd_);
  // in is still -1 if the pipes could not be made; there is then no child and nothing to write to.
  if (in < 0) return;
  // Small inputs only: a line or two fits the pipe without blocking.
  if (!input.empty() && ::write(in, input.data(), input.size()) < 0) result_.err = "cannot write input";
  ::close(in);
}

// If Finish was not called, the child is killed first, so that the wait inside Finish comes to an
// end.
QvlProcess::~QvlProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Finish();
  }
}

void QvlProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

// Reads at most one buffer from each stream per call. poll ignores a descriptor of -1, so a
// finished stream can stay in the array.
void QvlProcess::Drain(int timeoutMs) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    // A pipe closed with no data left reports only POLLHUP. It must be read all the same, as the 0
    // that read returns is what marks the stream as finished.
    if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) (i == 0 ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(n));
    if (n <= 0) {
      ::close(fds[i].fd);
      (i == 0 ? outFd_ : errFd_) = -1;
    }
  }
}

// Searches everything gathered so far, so text that came before the call is found at once. The
// search precedes the checks for end and time, so output from the last Drain still counts.
bool QvlProcess::WaitForOutput(const std::string& text, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (result_.out.find(text) == std::string::npos) {
    if (outFd_ < 0 || std::chrono::steady_clock::now() > end) return false;
    Drain(50);
  }
  return true;
}

// Both streams are read to their end before the wait, because qvl could block on a full pipe and
// never exit. A second call skips both steps and returns the same result.
QvlResult QvlProcess::Finish() {
  while (outFd_ >= 0 || errFd_ >= 0) Drain(1000);
  int raw = 0;
  if (pid_ > 0 && ::waitpid(pid_, &raw, 0) == pid_) result_.status = StatusOf(raw);
  pid_ = -1;
  return result_;
}

}  // namespace qvl::testing_support
