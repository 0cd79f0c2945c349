// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Percent-escapes between web addresses and the names of stored files: a
// file is named after its address decoded once, and a stored page reaches it
// through the encoded form of that name, as a browser decodes it again.
#include <cstddef>
#include <string>

namespace qvl {

// Stored paths turn every "%20" into a blank, so "a%20b.htm" and "a b.htm"
// are one file on disk. text with every "%20", scanned from the left,
// replaced by one blank.
std::string ReplaceEncodedBlanks(const std::string& text);

// Decodes every "%" followed by two hex digits into its byte, once, in place;
// any other "%" stays, and "%00" becomes "_" (a zero would end the text).
void DecodePercentEscapes(char* text);

// How much of a local reference is encoded.
enum class LinkPart {
  Path,      // "/" separates directories; "%", "#", "?" and ":" are data
  Fragment,  // escapes already there are kept as written
};

// Appends text to out in the form a browser reads back as text: bytes that
// are not plain in a link, or that would end an HTML attribute or change the
// link's meaning, as "%XX". Never adds a blank, quote, "&", "<" or ">".
void AppendEncodedLink(std::string& out, const char* text, LinkPart part);

}  // namespace qvl
