// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace qvl::cli {

namespace {
// Restores the terminal's echo however the read ends.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Stays false when the settings could not be read or changed, so the destructor restores only
    // what was really saved and replaced.
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

bool ReadLine(std::FILE* in, char* out, std::size_t size) {
  if (std::fgets(out, static_cast<int>(size), in) == nullptr) return false;
  std::size_t length = std::strlen(out);
  const bool complete = length > 0 && out[length - 1] == '\n';
  while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == '\r')) out[--length] = '\0';
  // A last line ended by end of file instead of a newline is accepted too.
  if (complete || std::feof(in)) return true;
  // Too long for the field: refuse rather than cut a password silently.
  std::memset(out, 0, size);
  return false;
}
}  // namespace

bool ReadPassword(const char* prompt, char* out, std::size_t size, std::FILE* err) {
  if (size < 2) return false;
  if (!::isatty(STDIN_FILENO)) return ReadLine(stdin, out, size);
  std::fputs(prompt, err);
  std::fflush(err);
  bool ok = false;
  {
    EchoOff quiet(STDIN_FILENO);
    ok = ReadLine(stdin, out, size);
  }
  // The Enter key was not echoed, so the cursor is still on the prompt's line.
  std::fputc('\n', err);
  return ok;
}

}  // namespace qvl::cli
