// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_filter.h"

#include <cstddef>
#include <string_view>

#include "common/ascii.h"
#include "pages/file_class.h"
#include "pages/trim_text.h"
#include "project/entry.h"
#include "url/url.h"

namespace qvl {

namespace {

constexpr bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Once a redirect has shown where the entry's pages really live, that host
// is the entry's own and the start address's host is foreign.
bool IsExternal(const char* address, const TEntry& entry) {
  if (entry.AltHost[0] != '\0') {
    char host[kHostSize];
    // Dropped: not a web address leaves the pieces empty, which is what is read.
    (void)SplitWebAddress(address, host, nullptr, nullptr);
    return !EqualNoCase(host, entry.AltHost);
  }
  return !SameHost(address, entry.URL);
}

bool ClassWanted(int fileClass, const TEntry& entry) {
  switch (fileClass) {
    case 0:
    case 1:
      return true;
    case 2:
      return entry.Images != 0;
    case 3:
      return entry.Audio != 0;
    case 4:
      return entry.Video != 0;
    case 5:
      return entry.Java != 0;
    case 6:
      return entry.ActiveX != 0;
    case 7:
      return entry.Plugins != 0;
    // Classes 8, 9 and 10 share this one preset.
    default:
      return entry.Other != 0;
  }
}

}  // namespace

bool TestLink(const char* address, const TEntry& entry, int& fileClass) {
  return TestLinkAs(address, entry, -1, fileClass);
}

bool TestLinkAs(const char* address, const TEntry& entry, int assumedClass, int& fileClass) {
  bool fetch = true;
  if (entry.External == 0 && IsExternal(address, entry)) fetch = false;
  if (entry.SameDir != 0 && !SameHostUnderDirectory(entry.URL, address)) fetch = false;
  fileClass = FileClass(address);
  if (assumedClass >= 0 && (IsPageClass(fileClass) || fileClass == kFileClassCount - 1) &&
      !IsStylesheetAddress(address)) {
    fileClass = assumedClass;
  }
  if (!ClassWanted(fileClass, entry) && !IsStylesheetAddress(address)) fetch = false;
  if (entry.Include[0] != '\0' && MatchMaskList(address, entry.Include)) fetch = true;
  if (entry.Exclude[0] != '\0' && MatchMaskList(address, entry.Exclude)) fetch = false;
  return fetch;
}

// Each star's run is searched once from the current text position and the
// position only moves forward, so the work is bounded by text length times
// mask length.
bool MatchMask(const char* text, const char* mask) {
  if (mask[0] == '\0') return false;
  const std::string_view whole(text);
  std::size_t t = 0;
  std::size_t m = 0;
  while (mask[m] != '\0') {
    const char c = mask[m];
    if (c == '?') {
      if (t >= whole.size()) return false;
      ++t;
      ++m;
    } else if (c == '*') {
      const char next = mask[m + 1];
      if (next == '\0') return true;
      // Past this check the run holds at least one literal character, so find never gets an empty
      // string.
      if (IsWildcard(next)) return false;
      std::size_t runEnd = m + 1;
      while (mask[runEnd] != '\0' && !IsWildcard(mask[runEnd])) ++runEnd;
      const std::string_view run(mask + m + 1, runEnd - m - 1);
      const std::size_t found = whole.find(run, t);
      if (found == std::string_view::npos) return false;
      t = found + run.size();
      m = runEnd;
    } else {
      if (t >= whole.size() || ToLowerAscii(whole[t]) != ToLowerAscii(c)) return false;
      ++t;
      ++m;
    }
  }
  // Without a final star the mask must use up the text: "*.gif" on "a.gif.gif" finds ".gif" at 1,
  // moves t to 5 of 9 and fails.
  return t == whole.size();
}

bool MatchMaskList(const char* address, const char* list) {
  ListTokenizer masks(list, ' ');
  char mask[ListTokenizer::kTokenSize];
  while (masks.NextListToken(mask)) {
    if (MatchMask(address, mask)) return true;
  }
  return false;
}

bool InExtensionList(const char* list, const char* extension) {
  ListTokenizer items(list, ';');
  char item[ListTokenizer::kTokenSize];
  while (items.NextListToken(item)) {
    TrimText(item, TrimMode::Both);
    if (EqualNoCase(item, extension)) return true;
  }
  return false;
}

}  // namespace qvl
