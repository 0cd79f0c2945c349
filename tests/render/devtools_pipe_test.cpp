// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's process as the pipe starts and ends it, with small shell
// programs standing in for the browser: asked to end first, so it can close
// its profile; ended by force when it does not, with every helper of its
// group.
#include "render/devtools_pipe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"

namespace qvl {
namespace {

// Starts the program as the browser and waits until it has said "ready" on
// its end of the pipe, so that its traps are set before it is stopped.
bool StartReady(DevToolsPipe& pipe, const std::string& script, const std::vector<std::string>& environment) {
  std::string why;
  if (!pipe.Start({"/bin/sh", "-c", script}, environment, &why)) return false;
  for (int rounds = 0; rounds < 1000; ++rounds) {
    std::vector<std::string> messages;
    if (pipe.Read(messages) == PipeRead::Closed) return false;
    for (const std::string& message : messages) {
      if (message == "ready") return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Gone, or ended and waiting for whoever adopted it to reap it.
bool Ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  stat >> number >> name >> state;
  return state == "Z";
}

// A kill is delivered a moment after it is sent.
bool EndsSoon(pid_t pid) {
  for (int rounds = 0; rounds < 500 && !Ended(pid); ++rounds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Ended(pid);
}

TEST(DevToolsPipe, StopAsksTheBrowserToEndBeforeForcingIt) {
  testing_support::ScratchDir scratch;
  const std::string mark = scratch / "asked";
  DevToolsPipe pipe;
  ASSERT_TRUE(StartReady(pipe,
                         "trap 'echo asked > \"$MARK\"; exit 0' TERM; printf 'ready\\0' >&4; "
                         "while :; do sleep 0.05; done",
                         {"PATH=/usr/bin:/bin", "MARK=" + mark}));
  const pid_t pid = pipe.Pid();
  pipe.Stop();
  EXPECT_FALSE(pipe.Running());
  // It had the time to leave its files in order, and it was reaped.
  EXPECT_EQ(FirstLine(mark), "asked");
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(DevToolsPipe, WhatDoesNotEndWhenAskedIsEndedWithItsHelpers) {
  struct Case {
    const char* name;
    const char* script;
  };
  // A helper that ignores the request, beside a browser that ignores it too
  // or that ends when asked.
  const Case cases[] = {
      {"the browser ignores it",
       "trap '' TERM; sleep 60 & echo $! > \"$HELPER\"; printf 'ready\\0' >&4; "
       "while :; do sleep 0.05; done"},
      {"the browser ends, its helper stays",
       "(trap '' TERM; exec sleep 60) & echo $! > \"$HELPER\"; trap 'exit 0' TERM; printf 'ready\\0' >&4; "
       "while :; do sleep 0.05; done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchDir scratch;
    const std::string helperFile = scratch / "helper";
    DevToolsPipe pipe;
    ASSERT_TRUE(StartReady(pipe, c.script, {"PATH=/usr/bin:/bin", "HELPER=" + helperFile}));
    const pid_t pid = pipe.Pid();
    const pid_t helper = static_cast<pid_t>(std::stol(FirstLine(helperFile)));
    pipe.Stop();
    EXPECT_FALSE(pipe.Running());
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_TRUE(EndsSoon(helper));
  }
}

TEST(MessageFramer, SplitsAtNulAndDropsOversizedMessages) {
  MessageFramer framer(8);
  std::vector<std::string> messages;
  const std::string bytes = std::string("ab\0cd", 5);
  framer.Feed(bytes.data(), bytes.size(), messages);
  framer.Feed("e\0", 2, messages);
  const std::string big = std::string("0123456789abc\0ok\0", 17);
  framer.Feed(big.data(), big.size(), messages);
  EXPECT_EQ(messages, (std::vector<std::string>{"ab", "cde", "ok"}));
  EXPECT_EQ(framer.Dropped(), 1);
}

}  // namespace
}  // namespace qvl
