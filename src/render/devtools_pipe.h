// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Headless Chromium as a child process spoken to over its DevTools pipe
// (--remote-debugging-pipe: commands on its descriptor 3, answers and events
// on its descriptor 4, each message ended by a NUL byte). No port is opened,
// so nothing else on the machine can drive the browser. Both ends are
// non-blocking: the crawl steps the pipe between its other work.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qvl {

// Splits the browser's output into its NUL-ended messages. A message longer
// than the limit is dropped whole (its bytes up to the next NUL are skipped),
// so a runaway page cannot make the crawl hold unbounded memory.
class MessageFramer {
 public:
  explicit MessageFramer(std::size_t limit) : limit_(limit) {}
  // Appends the bytes; every message they complete goes to messages.
  void Feed(const char* data, std::size_t size, std::vector<std::string>& messages);
  // Messages dropped for their size so far.
  int Dropped() const { return dropped_; }

 private:
  std::size_t limit_;
  std::string partial_;
  bool skipping_ = false;
  int dropped_ = 0;
};

enum class PipeRead { Open, Closed };

class DevToolsPipe {
 public:
  DevToolsPipe() = default;
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Starts the program with the arguments (argv[0] is the program's path),
  // its standard output and error on /dev/null. False, with *why, when it
  // cannot be started.
  [[nodiscard]] bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           std::string* why);
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Queues one message; it is written as the pipe takes it.
  void Send(const std::string& message);
  // Writes what is queued as far as the pipe takes it without waiting.
  void Flush();
  bool WantsWrite() const { return !outgoing_.empty(); }
  // Reads what has arrived without waiting; Closed once the browser has
  // closed its end (it ended or crashed).
  [[nodiscard]] PipeRead Read(std::vector<std::string>& messages);
  // Descriptors a poll() waits on: the answers, and the commands while some
  // are queued (-1 when not running).
  int ReadFd() const { return fromBrowser_; }
  int WriteFd() const { return toBrowser_; }

  // Ends the browser and its children (its process group) and reaps it:
  // closes the pipe and asks with SIGTERM, then, once the browser has ended
  // or after at most two seconds, kills what is left of the group.
  void Stop();

 private:
  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string outgoing_;
  std::size_t written_ = 0;
  MessageFramer framer_{64 * 1024 * 1024};
};

}  // namespace qvl
