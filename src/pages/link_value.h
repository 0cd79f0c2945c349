#pragma once
// A link value read as a browser reads it before resolving it: character
// references decoded, blanks around it dropped, tabs and line breaks inside
// it removed, backslashes of a web link taken as "/", and bytes a request
// cannot carry sent as percent-escapes.
#include <cstddef>

namespace qvl {

// Cleans link in place (a buffer of size bytes). An escape that would not
// fit is left out with all that follows it.
void CleanLinkValue(char* link, std::size_t size);

// True for http and https, ignoring case.
bool IsWebScheme(const char* scheme);

// True when link (cleaned) has no scheme or a web scheme: a link this
// program resolves and may fetch.
bool IsWebOrRelativeLink(const char* link);

}  // namespace qvl
