// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qvl new, add, list, edit, delete and set: editing a project file.
#include <cstdio>

namespace qvl::cli {

struct CommandIo {
  std::FILE* out;
  std::FILE* err;
};

[[nodiscard]] int CommandNew(int argc, char** argv, const CommandIo& io);
[[nodiscard]] int CommandAdd(int argc, char** argv, const CommandIo& io);
[[nodiscard]] int CommandList(int argc, char** argv, const CommandIo& io);
[[nodiscard]] int CommandEdit(int argc, char** argv, const CommandIo& io);
[[nodiscard]] int CommandDelete(int argc, char** argv, const CommandIo& io);
[[nodiscard]] int CommandSet(int argc, char** argv, const CommandIo& io);

}  // namespace qvl::cli
