// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting addresses collected from free text (the clipboard's): every new
// web address in the text becomes an entry of the project.
#include <string_view>
#include <vector>

#include "project/project.h"

namespace qvl {

struct TextAddresses {
  std::vector<int> added;  // indices of the new entries, in the order added
  int leftOut = 0;         // new addresses the full project could not take
  int tooLong = 0;         // addresses longer than an entry holds
};

// Adds an entry (enabled, one level) for each address beginning "http://"
// or "https://" in text that no entry matches yet, placed as AddEntry
// places it, so the entries follow one another after the selected one. An
// address that does not fit an entry is skipped rather than cut into
// another address, and counted. Time in proportion to the text: the
// entries are compared through a set of their addresses.
[[nodiscard]] TextAddresses AddAddressesFromText(TProject& project, std::string_view text);

}  // namespace qvl
