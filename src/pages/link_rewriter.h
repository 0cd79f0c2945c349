// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tag by tag: find a tag's link, resolve it against the page, queue it when
// the entry fetches it, and write the tag to the stored page pointing at the
// local copy (with the original value kept in OLDREF) or at the web.
#include <cstddef>
#include <string>

#include "pages/page_context.h"

namespace qvl {

enum class LinkKind : int {
  None = 0,
  Link = 1,
  Form = 2,  // a form action: fetched only for a GET form to a page
};

// A stored page keeps its BASE address under this attribute instead of
// HREF, so that its local links resolve locally and an update still finds it.
inline constexpr const char* kOldBaseAttribute = "OLDBASE";

// Looks tagName up in the link tag table and reads the link attribute from
// rest (the tag text after the name) into link (kAttributeValueSize bytes;
// empty when the tag has none of its attributes), as the page has it.
// attribute receives the name of the attribute that gave the link. A BASE
// tag's OLDBASE, else its HREF, goes cleaned to base (kPageBaseSize bytes,
// may be null) and yields LinkKind::None.
[[nodiscard]] LinkKind ClassifyLinkTag(char* link, const char*& attribute, char* base, const char* tagName,
                                       const char* rest);

// Resolves link into absolute (kUrlSize bytes) against the page's base when
// that is an http address, otherwise against the page address. base may be
// null.
// False when the link is too long to be resolved whole (ResolveUrlWhole).
[[nodiscard]] bool ResolvePageLink(char* absolute, const char* link, const char* base, const char* pageUrl);
// The same without buffers: always whole (ResolveUrlText).
[[nodiscard]] std::string ResolvePageLinkText(const char* link, const char* base, const char* pageUrl);

// The META refresh tag with the address inside its CONTENT value replaced
// by newAddress, and the "; OLDREF=..." an older stored copy put there left
// out: a browser would take it for part of the address.
[[nodiscard]] std::string RewriteMetaRefresh(const char* tag, const char* content, const char* newAddress);

// Writes the text of one tag (without "<" and ">") to context.output,
// rewritten when it carries a link, and registers the links to fetch. Link
// values are read as a browser reads them; the value the page had is kept
// in an OLDREF attribute of a tag whose link now points at a local copy. A
// link to a place in the same page is left as it is.
void HandleTag(const char* tag, PageContext& context);

}  // namespace qvl
