// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where one link found in a page or a stylesheet points in the stored copy:
// at the local copy when the entry fetches it (it is then registered with
// the crawl), at its absolute address on the web when it is an http link
// that is not fetched, or nowhere new (another scheme).
#include <string>

#include "pages/page_context.h"

namespace qvl {

enum class LinkTarget {
  Unchanged,  // written as it stands
  Web,        // value holds the absolute address
  Local,      // value holds the reference to the local copy
};

// link as found (character references already decoded where the text has
// them), read as a browser reads it (CleanLinkValue). value has kUrlSize
// bytes; an address on the web is written there as it is, for the caller to
// escape as its text needs. mayFetch false (a form that needs its server) never fetches.
// A link to a place in the same page stays unchanged.
// assumedClass: what the markup says the link leads to (TestLinkAs), or -1.
[[nodiscard]] LinkTarget TargetOfLink(PageContext& context, const char* link, bool mayFetch, char* value,
                                      int assumedClass = -1);

// The same for a link of any length: read, resolved and written whole into
// value. Whether so long an address is recorded is the registry's to say.
[[nodiscard]] LinkTarget TargetOfLinkText(PageContext& context, const char* link, bool mayFetch,
                                          std::string& value, int assumedClass = -1);

}  // namespace qvl
