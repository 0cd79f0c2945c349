// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting addresses collected from free text (the clipboard's): every new
// web address in the text becomes an entry of the project. The search reads
// only the text and what the project held when it began, so a front end can
// run it away from the thread that owns the project and add its entries
// afterwards in one short step.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "project/entry.h"
#include "project/project.h"

namespace qvl {

struct TextAddresses {
  std::vector<int> added;  // indices of the new entries, in the order added
  int leftOut = 0;         // new addresses the full project could not take
  int tooLong = 0;         // addresses longer than an entry holds
};

// What the search needs of the project: its entries' addresses in the form
// in which two count as the same, and how many more entries it can take.
struct KnownAddresses {
  std::unordered_set<std::string> keys;
  int room = 0;
};

// The entries the text gives, in the text's order, made but not yet added.
struct FoundAddresses {
  std::vector<std::unique_ptr<TEntry>> entries;
  int leftOut = 0;
  int tooLong = 0;
};

[[nodiscard]] KnownAddresses TakeKnownAddresses(const TProject& project);

// Every address beginning "http://" or "https://" in text that no entry
// matches yet becomes an entry (enabled, one level), up to known.room of
// them; later new ones are counted as left out. An address that does not
// fit an entry is skipped rather than cut into another address, and
// counted. Time in proportion to the text. Reads nothing but its arguments.
[[nodiscard]] FoundAddresses FindNewAddresses(std::string_view text, KnownAddresses known);

// Adds found's entries as AddEntry places them, so they follow one another
// after the selected one; the project must be as it was when its known
// addresses were taken.
[[nodiscard]] TextAddresses AddFoundAddresses(TProject& project, FoundAddresses found);

// The three steps at once.
[[nodiscard]] TextAddresses AddAddressesFromText(TProject& project, std::string_view text);

}  // namespace qvl
