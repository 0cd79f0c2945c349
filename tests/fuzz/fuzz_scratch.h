// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one scratch directory of a fuzz target's process: under $TMPDIR (else
// /tmp), made on first use and removed with what it holds when the process
// ends through exit(), as libFuzzer and the replay do.
#include <cstdlib>
#include <string>

#include "support/scoped_env.h"

namespace qvl::fuzzing {

inline const std::string& ProcessScratchDir() {
  static const testing_support::ScratchDir scratch;
  if (scratch.Path().empty()) std::abort();
  return scratch.Path();
}

}  // namespace qvl::fuzzing
