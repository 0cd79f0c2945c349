// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An entry's rules for the links found on its pages: other servers, the
// start directory, the file classes wanted, and the include and exclude
// mask lists. Masks are matched against the whole absolute address.
#include "pages/list_tokenizer.h"

namespace qvl {

struct TEntry;

// True when the entry fetches the address; fileClass receives the
// address's FileClass either way.
[[nodiscard]] bool TestLink(const char* address, const TEntry& entry, int& fileClass);
// As TestLink, for a link whose markup says what it leads to (a lazy
// image's source): an address whose extension names no type of its own (none,
// a page's, an unknown one) counts as assumedClass.
[[nodiscard]] bool TestLinkAs(const char* address, const TEntry& entry, int assumedClass, int& fileClass);

// True when any mask of the space-separated list matches the address.
[[nodiscard]] bool MatchMaskList(const char* address, const char* list);

// True when the mask matches the whole text. "?" is any one character and
// "*" a run of characters. Literal characters compare ignoring ASCII letter
// case, except the run right after a "*", which is searched exactly and only
// at its first occurrence (no backtracking). A final "*" matches the rest;
// "**" and "*?" never match; an empty mask never matches.
[[nodiscard]] bool MatchMask(const char* text, const char* mask);

// True when one of the ";"-separated items of list, trimmed at both ends,
// equals the extension ignoring ASCII letter case.
[[nodiscard]] bool InExtensionList(const char* list, const char* extension);

}  // namespace qvl
