// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include "cli/cli.h"
#include "common/checked_alloc.h"
#include "platform/date_stamp.h"

int main(int argc, char** argv) {
  qvl::InstallOutOfMemoryHandler();
  qvl::PinLocalTimeZone();
  return qvl::cli::RunCli(argc, argv, stdout, stderr);
}
