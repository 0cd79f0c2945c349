#include "cli/cli.h"

#include <cstring>

namespace qvl::cli {

namespace {
void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: qvl COMMAND [OPTIONS]\n"
      "Copies web sites to the local disk so they can be read off line.\n"
      "\n"
      "Options:\n"
      "  --help      show this help\n"
      "  --version   show the version\n",
      out);
}
}  // namespace

int RunCli(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage(out);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "qvl %s\n", QVL_VERSION);
    return 0;
  }
  std::fprintf(err, "qvl: unknown command '%s' (see qvl --help)\n", argv[1]);
  return 2;
}

}  // namespace qvl::cli
