// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A link value read as a browser reads it before resolving it: blanks
// around it dropped, tabs and line breaks inside it removed, backslashes of
// a web link taken as "/", and bytes a request cannot carry sent as
// percent-escapes. Character references are the HTML reader's business:
// an attribute's value is decoded before it gets here.
#include <cstddef>
#include <string>

namespace qvl {

// Cleans link in place (a buffer of size bytes). An escape that would not
// fit is left out with all that follows it.
void CleanLinkValue(char* link, std::size_t size);

// The same, telling whether the link is a web or a relative one (cleaning
// never changes that: a scheme is made of letters, digits, "+", "-", ".").
[[nodiscard]] bool CleanWebLinkValue(char* link, std::size_t size);

// The same on a string, which takes every escape: nothing is left out.
[[nodiscard]] bool CleanWebLinkText(std::string& link);

// True for http and https, ignoring case.
bool IsWebScheme(const char* scheme);

// True when link (cleaned) has no scheme or a web scheme: a link this
// program resolves and may fetch.
bool IsWebOrRelativeLink(const char* link);

// A link value from an HTML attribute, character references decoded, into
// out (size bytes, cut).
void DecodeAttributeLink(char* out, std::size_t size, const char* value);

// The same, whole however long.
std::string DecodeAttributeLinkText(const char* value);

// text as an HTML attribute value holds it: "&", quotes, "<" and ">" as
// references.
std::string AttributeText(const char* text);

// The same without a copy when text holds nothing to escape (the common
// case): text itself, or the escaped text kept in storage.
const char* AttributeTextIn(const char* text, std::string& storage);

}  // namespace qvl
