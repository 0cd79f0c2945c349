// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "cli/project_commands.h"

namespace qvl::cli {

// qvl prefs: shows the preferences, or changes the given ones.
[[nodiscard]] int CommandPrefs(int argc, char** argv, const CommandIo& io);

}  // namespace qvl::cli
