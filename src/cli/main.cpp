#include <cstdio>

#include "cli/cli.h"
#include "common/checked_alloc.h"

int main(int argc, char** argv) {
  qvl::InstallOutOfMemoryHandler();
  return qvl::cli::RunCli(argc, argv, stdout, stderr);
}
