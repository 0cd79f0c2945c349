// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_arguments.h"

#include <cstring>

#include "common/licence_notice.h"
#include "ui/app_title.h"

namespace qvl::ui {
namespace {

constexpr char kUsage[] =
    "Usage: quorvalen [FILE.QVL]\n"
    "Copies web sites to the local disk so they can be read off line.\n"
    "Opens FILE.QVL, or else the project used last.\n"
    "\n"
    "  -h, --help      show this help\n"
    "  -v, --version   show the version\n"
    "\n"
    "The options of Qt programs (-platform, -display, ...) are understood too.\n"
    "qvl does the same work from the command line (qvl --help).\n";

bool Is(const char* arg, const char* shortForm, const char* longForm) {
  return std::strcmp(arg, shortForm) == 0 || std::strcmp(arg, longForm) == 0;
}

}  // namespace

std::optional<int> AnswerInformationalOption(int argc, char** argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (Is(argv[i], "-h", "--help")) {
      std::fputs(kUsage, out);
      return 0;
    }
    if (Is(argv[i], "-v", "--version")) {
      std::fprintf(out, "quorvalen (%s) %s\n%s", kAppTitle, QVL_VERSION, kLicenceNotice);
      return 0;
    }
  }
  return std::nullopt;
}

StartArguments ParseStartArguments(int argc, char** argv) {
  StartArguments start;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsEnded && std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      start.error = std::string("unknown option '") + arg + "' (see quorvalen --help)";
      return start;
    } else if (!start.project.empty()) {
      start.error = "only one project file can be opened at a time";
      return start;
    } else {
      start.project = arg;
    }
  }
  return start;
}

}  // namespace qvl::ui
