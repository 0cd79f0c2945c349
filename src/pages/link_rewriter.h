#pragma once
// Tag by tag: find a tag's link, resolve it against the page, queue it when
// the entry fetches it, and write the tag to the stored page pointing at the
// local copy (with the original value kept in OLDREF) or at the web.
#include <cstddef>

#include "pages/page_context.h"

namespace qvl {

enum class LinkKind : int {
  lkNone = 0,
  lkLink = 1,
  lkForm = 2,  // a form action: resolved, never fetched
};

// Looks tagName up in the link tag table and reads the link attribute from
// rest (the tag text after the name) into link (kAttributeValueSize bytes;
// empty when the tag has none of its attributes). attribute receives the
// name of the attribute that gave the link. A BASE HREF goes to base
// (kPageBaseSize bytes, may be null) and yields LinkKind::lkNone.
[[nodiscard]] LinkKind ClassifyLinkTag(char* link, const char*& attribute, char* base, const char* tagName,
                                       const char* rest);

// The schemes whose links are resolved, fetched and rewritten.
bool IsWebScheme(const char* scheme);

// Resolves link into absolute (kUrlSize bytes) against the page's base when
// that is an http address, otherwise against the page address. base may be
// null.
void ResolvePageLink(char* absolute, const char* link, const char* base, const char* pageUrl);

// The META refresh tag with URL inside its CONTENT value replaced by
// newAddress; a non-empty oldValue is kept after it as "; OLDREF=oldValue".
void RewriteMetaRefresh(char* out, std::size_t size, const char* tag, const char* content,
                        const char* newAddress, const char* oldValue);

// Writes the text of one tag (without "<" and ">") to context.output,
// rewritten when it carries a link, and registers the links to fetch.
void HandleTag(const char* tag, PageContext& context);

}  // namespace qvl
