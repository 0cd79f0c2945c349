// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the qvl program as a separate process, as a user or a script would.
#include <signal.h>

#include <string>
#include <vector>

namespace qvl::testing_support {

struct QvlResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

std::string QvlPath();

// The configuration directory qvl uses when run with home.
std::string ConfigDirectoryUnder(const std::string& home);

// Runs qvl with args and input on standard input, in dir, with
// QUORVALEN_HOME and the XDG directories under home.
QvlResult RunQvl(const std::vector<std::string>& args, const std::string& home, const std::string& dir = ".",
                 const std::string& input = "");

// Runs qvl on a terminal of cols x rows (a pseudo-terminal, as a user's
// would be); out holds everything it wrote there, err stays empty.
QvlResult RunQvlOnTerminal(const std::vector<std::string>& args, const std::string& home,
                           const std::string& dir, int cols, int rows);

// Starts qvl in the background; Finish() waits for it.
class QvlProcess {
 public:
  QvlProcess(const std::vector<std::string>& args, const std::string& home, const std::string& dir,
             const std::string& input = "");
  ~QvlProcess();
  void Signal(int signal);
  QvlResult Finish();
  // Waits until standard output holds text (or the process ends or the
  // limit passes); true when it appeared.
  bool WaitForOutput(const std::string& text, int limitMs);

 private:
  void Drain(int timeoutMs);
  int pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  QvlResult result_;
};

}  // namespace qvl::testing_support
