// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/file_class.h"

#include <cstring>

#include "common/ascii.h"
#include "pages/link_filter.h"
#include "url/url.h"

namespace qvl {

namespace {

// The built-in lists hold plain items (no blanks, quotes or leading
// digits), so they are matched in place instead of through the list
// tokenizer: this runs for every link of every page.
bool InPlainList(const char* list, const char* extension) {
  const std::size_t length = std::strlen(extension);
  for (const char* item = list; *item != '\0';) {
    const char* end = std::strchr(item, ';');
    const std::size_t itemLength = end != nullptr ? static_cast<std::size_t>(end - item) : std::strlen(item);
    // Comparing lengths first keeps "htm" from matching the start of "html". Letter case is
    // ignored, so an address ending in "GIF" matches the item "gif".
    if (itemLength == length && CompareNoCaseN(item, extension, length) == 0) return true;
    if (end == nullptr) break;
    item = end + 1;
  }
  return false;
}

constexpr bool IsPlainList(const char* list) {
  bool itemStart = true;
  for (const char* p = list; *p != '\0'; ++p) {
    const bool letter = *p >= 'a' && *p <= 'z';
    const bool digit = *p >= '0' && *p <= '9';
    if (*p == ';') {
      itemStart = true;
      continue;
    }
    // A digit is accepted only after an item's first character: "mp3" passes and "3gp" does not.
    // Capitals and blanks fail as well.
    if (!letter && !(digit && !itemStart)) return false;
    itemStart = false;
  }
  return true;
}
static_assert(IsPlainList(kPageExtensions) && IsPlainList(kImageExtensions) &&
              IsPlainList(kAudioExtensions) && IsPlainList(kVideoExtensions) &&
              IsPlainList(kJavaExtensions) && IsPlainList(kActiveXExtensions) &&
              IsPlainList(kPluginExtensions) && IsPlainList(kProgramExtensions) &&
              IsPlainList(kDocumentExtensions));

}  // namespace

int FileClass(const char* address) {
  // The order is part of the result: moving a list renumbers the classes, and an extension held by
  // two lists gets the number of the earlier one.
  static constexpr const char* kListsInOrder[] = {
      kPageExtensions,    kImageExtensions,  kAudioExtensions,   kVideoExtensions,    kJavaExtensions,
      kActiveXExtensions, kPluginExtensions, kProgramExtensions, kDocumentExtensions,
  };
  char extension[kExtensionSize];
  if (!GetUrlExtension(address, extension)) return 0;
  int fileClass = 1;
  for (const char* list : kListsInOrder) {
    if (InPlainList(list, extension)) return fileClass;
    ++fileClass;
  }
  return 10;
}

bool IsStylesheetAddress(const char* address) {
  char extension[kExtensionSize];
  return GetUrlExtension(address, extension) && EqualNoCase(extension, kStylesheetExtension);
}

}  // namespace qvl
