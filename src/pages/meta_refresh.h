// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CONTENT value of a META refresh tag ("5; url=next.htm"), read as a
// browser reads it, and written again with another address.
#include <cstddef>

namespace qvl {

struct RefreshContent {
  bool hasUrl = false;
  // The address inside the value: [urlBegin, urlEnd), quotes excluded.
  std::size_t urlBegin = 0;
  std::size_t urlEnd = 0;
  // Where "; OLDREF=..." of an older stored copy begins (the value's length
  // when there is none); it is no part of the address.
  std::size_t tailBegin = 0;
  bool hasOldRef = false;
  std::size_t oldRefBegin = 0;  // its value runs to the end
};

// Finds the address of a refresh value: a delay (digits and dots), then
// blanks or a ";" or "," (blanks around it allowed), optionally "url" and "=", the
// address, quoted or running to the end. hasUrl is false when the value
// names no address (the page refreshes itself) or is no refresh value.
RefreshContent ReadRefreshContent(const char* content);

// content with its address replaced by newUrl and an older copy's OLDREF
// part left out, into out (size bytes; the value is cut at the end when it
// does not fit).
void RewriteRefreshContent(char* out, std::size_t size, const char* content, const RefreshContent& parts,
                           const char* newUrl);

}  // namespace qvl
