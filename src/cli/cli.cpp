// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <cstring>

#include "cli/crawl_commands.h"
#include "cli/prefs_command.h"
#include "cli/project_commands.h"
#include "cli/project_io.h"
#include "common/licence_notice.h"

namespace qvl::cli {

namespace {
using Command = int (*)(int, char**, const CommandIo&);

struct CommandEntry {
  const char* name;
  Command run;
  const char* summary;
};

// The help lists commands in this order. A new command needs only a row here to be both callable
// and documented.
const CommandEntry kCommands[] = {
    {"new", CommandNew, "create a project file"},
    {"add", CommandAdd, "add an entry (a starting address with its rules)"},
    {"list", CommandList, "show the entries and local options"},
    {"edit", CommandEdit, "change an entry"},
    {"delete", CommandDelete, "delete an entry"},
    {"set", CommandSet, "change the local options"},
    {"update", CommandUpdate, "fetch what is new, failed or out of date"},
    {"rebuild", CommandRebuild, "fetch every page and file again"},
    {"mirror", CommandMirror, "copy a site in one step: qvl mirror http://site/ [DIR]"},
    {"pages", CommandPages, "list the stored pages by title or address"},
    {"prefs", CommandPrefs, "show or change the preferences"},
};

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: qvl COMMAND [ARGUMENTS] [OPTIONS]\n"
      "Copies web sites to the local disk so they can be read off line.\n"
      "\n"
      "Commands:\n",
      out);
  // Names are padded to 8 columns; a longer one would push its summary out of line.
  for (const auto& command : kCommands) std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
  std::fputs(
      "\n"
      "Run 'qvl COMMAND --help' for a command's options.\n"
      "  --help      show this help\n"
      "  --version   show the version\n",
      out);
}
}  // namespace

int RunCli(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc < 2) {
    PrintUsage(err);
    return kExitUsage;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintUsage(out);
    return kExitOk;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "qvl %s\n%s", QVL_VERSION, kLicenceNotice);
    return kExitOk;
  }
  for (const auto& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2, CommandIo{out, err});
  }
  std::fprintf(err, "qvl: unknown command '%s' (see qvl --help)\n", argv[1]);
  return kExitUsage;
}

}  // namespace qvl::cli
