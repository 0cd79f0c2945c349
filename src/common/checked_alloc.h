// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory exhaustion ends the program: "ERM" on standard error, exit code 1.
#include <cstddef>
#include <memory>

namespace qvl {

// Installs the process-wide new-handler; called once at start-up by each
// program (and by the test main), so every std allocation behaves the same.
void InstallOutOfMemoryHandler();

// A zero-initialised working buffer of fixed size, freed by its owner.
std::unique_ptr<char[]> CheckedAlloc(std::size_t size);

}  // namespace qvl
