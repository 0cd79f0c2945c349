// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options of "qvl add", "qvl edit" and "qvl mirror" that set an entry's
// fields, as the entry dialog sets them.
#include <cstdio>
#include <vector>

#include "cli/arguments.h"
#include "project/entry.h"

namespace qvl::cli {

const std::vector<OptionSpec>& EntryOptionSpecs();
extern const char kEntryOptionsHelp[];

// Applies the given options to entry in order: a quick filter first, then
// every explicit filter option (which makes the filter "Customize").
// False, with a message naming the option, when a value is invalid.
[[nodiscard]] bool ApplyEntryOptions(const Arguments& args, TEntry& entry, std::FILE* err);

// The address check of the entry dialog, with the message naming address.
[[nodiscard]] bool CheckWebAddress(const char* address, std::FILE* err);

}  // namespace qvl::cli
