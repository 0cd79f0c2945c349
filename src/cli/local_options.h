// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options of "qvl new" and "qvl set": the project's local options.
#include <cstdio>
#include <vector>

#include "cli/arguments.h"
#include "project/project.h"

namespace qvl::cli {

const std::vector<OptionSpec>& LocalOptionSpecs();
extern const char kLocalOptionsHelp[];
[[nodiscard]] bool ApplyLocalOptions(const Arguments& args, TProject& project, std::FILE* err);
// Only the --storage option, for commands that take no other local option.
[[nodiscard]] bool ApplyStorageOption(const Arguments& args, TProject& project, std::FILE* err);

// The storage mode captions of the local options dialog.
const char* StorageModeText(TStorageMode mode);

}  // namespace qvl::cli
