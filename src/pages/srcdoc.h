// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An IFRAME's srcdoc holds a whole page, escaped into the attribute: its
// links are a page's links (resolved against the page that holds the
// frame), so it is scanned as a page of its own and written back escaped.
#include "pages/page_context.h"

namespace qvl {

// Writes the tag text (without "<" and ">") to context.output as HandleTag
// does, with a quoted srcdoc value scanned. False, writing nothing, when the
// tag is no IFRAME with such a value.
[[nodiscard]] bool HandleSrcdocTag(const char* tag, PageContext& context);

}  // namespace qvl
