// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's own command line: an optional project file to open,
// --help and --version. Read twice: the informational options before Qt
// starts (they must work without a display), the rest after Qt has taken
// its own options (-platform, -display, ...) out of argv.
#include <cstdio>
#include <optional>
#include <string>

namespace qvl::ui {

// Prints the help or the version for --help/-h or --version/-v (before a
// "--") and returns the exit status; nothing when neither is given.
[[nodiscard]] std::optional<int> AnswerInformationalOption(int argc, char** argv, std::FILE* out);

struct StartArguments {
  std::string project;  // empty: reopen the last project
  std::string error;    // set for a usage error, which ends the program
};

// What is left after Qt's options: at most one file, no other option.
[[nodiscard]] StartArguments ParseStartArguments(int argc, char** argv);

}  // namespace qvl::ui
