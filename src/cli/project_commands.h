#pragma once
// qvl new, add, list, edit, delete and set: editing a project file.
#include <cstdio>

namespace qvl::cli {

struct CommandIo {
  std::FILE* out;
  std::FILE* err;
};

int CommandNew(int argc, char** argv, const CommandIo& io);
int CommandAdd(int argc, char** argv, const CommandIo& io);
int CommandList(int argc, char** argv, const CommandIo& io);
int CommandEdit(int argc, char** argv, const CommandIo& io);
int CommandDelete(int argc, char** argv, const CommandIo& io);
int CommandSet(int argc, char** argv, const CommandIo& io);

}  // namespace qvl::cli
