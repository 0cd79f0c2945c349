// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/html_escape.h"

#include <cstring>

namespace qvl {

namespace {
// The character reference c is written as, or null where it stands as is.
const char* ReferenceFor(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}
}  // namespace

void AppendHtmlEscaped(std::string& out, const char* text) {
  // A lower bound only: each reference is longer than its character, so the string may still grow.
  out.reserve(out.size() + std::strlen(text));
  for (const char* p = text; *p != '\0'; ++p) {
    if (const char* reference = ReferenceFor(*p)) {
      out += reference;
    } else {
      out += *p;
    }
  }
}

std::size_t HtmlEscapedLength(const char* text) {
  std::size_t length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* reference = ReferenceFor(*p);
    length += reference != nullptr ? std::strlen(reference) : 1;
  }
  return length;
}

}  // namespace qvl
