// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting addresses collected from free text (the clipboard's): every new
// web address in the text becomes an entry of the project.
#include <string_view>
#include <vector>

#include "project/project.h"

namespace qvl {

// Adds an entry (enabled, one level) for each address beginning "http://"
// in text that no entry matches yet, placed as AddEntry places it, so the
// entries follow one another after the selected one. An address that does
// not fit an entry is skipped rather than cut into another address.
// Returns the indices of the new entries, in the order they were added.
[[nodiscard]] std::vector<int> AddAddressesFromText(TProject& project, std::string_view text);

}  // namespace qvl
