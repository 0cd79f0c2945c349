// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_value.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/character_references.h"
#include "pages/html_escape.h"
#include "url/url.h"

namespace qvl {

namespace {

// Removes tabs and line breaks anywhere, and white space and other control
// bytes at both ends.
void StripBlanks(char* link) {
  char* out = link;
  for (const char* p = link; *p != '\0'; ++p) {
    if (*p != '\t' && *p != '\n' && *p != '\r') *out++ = *p;
  }
  *out = '\0';
  // Where char is signed, a byte such as 0xE9 is negative and would pass for a blank without the
  // cast.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (out > link && blank(out[-1])) *--out = '\0';
  const char* first = link;
  while (*first != '\0' && blank(*first)) ++first;
  if (first != link) std::memmove(link, first, std::strlen(first) + 1);
}

// A web link's path and host take "\" as "/"; its query and fragment keep it.
void TurnBackslashes(char* link) {
  for (char* p = link; *p != '\0' && *p != '?' && *p != '#'; ++p) {
    if (*p == '\\') *p = '/';
  }
}

// "%" is not in the set, so escapes already in a link are not escaped again.
bool NeedsEscape(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>'; }

void EscapeBytes(char* link, std::size_t size) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char* p = link;
  while (*p != '\0' && !NeedsEscape(static_cast<unsigned char>(*p))) ++p;
  if (*p == '\0') return;  // the common case: nothing to escape
  std::string out;
  for (const char* p = link; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!NeedsEscape(c)) {
      out.push_back(*p);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
  }
  // With size 10, "abcdefg%20" has no room for its terminator: cut starts at 9, inside the escape,
  // finds "%" two back and becomes 7, leaving "abcdefg".
  if (out.size() >= size) {
    // Cut before the escape that does not fit, never inside it.
    std::size_t cut = size - 1;
    for (std::size_t back = 1; back <= 2 && back <= cut; ++back) {
      if (out[cut - back] == '%') cut -= back;
    }
    out.resize(cut);
  }
  CopyBounded(link, out.c_str(), size);
}

}  // namespace

bool CleanWebLinkValue(char* link, std::size_t size) {
  if (size == 0) return false;
  StripBlanks(link);
  // Must follow StripBlanks, since a line break inside "http" would hide the scheme. A link with
  // another scheme leaves here stripped but otherwise as written, backslashes included.
  if (!IsWebOrRelativeLink(link)) return false;
  TurnBackslashes(link);
  EscapeBytes(link, size);
  return true;
}

bool CleanWebLinkText(std::string& link) {
  // An escape takes three bytes for one.
  const std::size_t length = link.size();
  link.resize(3 * length + 1, '\0');
  const bool web = CleanWebLinkValue(link.data(), link.size());
  link.resize(std::strlen(link.c_str()));
  return web;
}

void CleanLinkValue(char* link, std::size_t size) { static_cast<void>(CleanWebLinkValue(link, size)); }

bool IsWebScheme(const char* scheme) { return EqualNoCase(scheme, "http") || EqualNoCase(scheme, "https"); }

bool IsWebOrRelativeLink(const char* link) {
  const std::string scheme = UrlPieceOf(link, UrlPiece::Scheme);
  return scheme.empty() || IsWebScheme(scheme.c_str());
}

void DecodeAttributeLink(char* out, std::size_t size, const char* value) {
  // Most links hold no reference at all.
  if (std::strchr(value, '&') == nullptr) {
    CopyBounded(out, value, size);
    return;
  }
  CopyBounded(out, DecodeCharacterReferences(value, ReferenceContext::Attribute).c_str(), size);
}

std::string DecodeAttributeLinkText(const char* value) {
  if (std::strchr(value, '&') == nullptr) return value;
  return DecodeCharacterReferences(value, ReferenceContext::Attribute);
}

const char* AttributeTextIn(const char* text, std::string& storage) {
  // The result points into text or into storage, so both must outlive its use.
  if (std::strpbrk(text, "&<>\"'") == nullptr) return text;
  storage.clear();
  AppendHtmlEscaped(storage, text);
  return storage.c_str();
}

std::string AttributeText(const char* text) {
  std::string out;
  AppendHtmlEscaped(out, text);
  return out;
}

}  // namespace qvl
