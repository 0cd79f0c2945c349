// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The qvl command-line tool: parses its arguments and runs one command.
#include <cstdio>

namespace qvl::cli {

// Exit status: 0 all addresses succeeded, 1 some failed, 2 bad usage or an
// unreadable/unwritable project, 130 cancelled.
[[nodiscard]] int RunCli(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace qvl::cli
