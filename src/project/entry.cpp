// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/entry.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "common/ascii.h"
#include "common/bounded.h"

namespace qvl {

// The project file and the link filter rely on the flags being one block.
static_assert(offsetof(TEntry, SameDir) - offsetof(TEntry, Enabled) == 11);

std::unique_ptr<TEntry> NewEntry() { return std::make_unique<TEntry>(); }

std::unique_ptr<TEntry> NewEntryFromURL(const char* address) {
  auto entry = NewEntry();
  CopyBounded(entry->URL, address ? address : "");
  return entry;
}

std::unique_ptr<TEntry> CopyEntry(const TEntry& entry) {
  auto copy = std::make_unique<TEntry>(entry);
  copy->AltHost[0] = '\0';
  return copy;
}

void AssignEntry(TEntry& target, const TEntry& source) {
  if (&target != &source) target = source;
}

void NormaliseEntryURL(TEntry& entry) {
  static constexpr char kPrefix[] = "http://";
  static constexpr char kSecurePrefix[] = "https://";
  constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
  for (const char* prefix : {kPrefix, kSecurePrefix}) {
    const std::size_t length = std::strlen(prefix);
    if (std::strlen(entry.URL) > length && StartsWithNoCase(entry.URL, prefix)) {
      std::memcpy(entry.URL, prefix, length);
      return;
    }
  }
  char prefixed[kEntryTextSize];
  CopyBounded(prefixed, kPrefix);
  // An address too long for the prefix loses its end, as every cut text does.
  std::strncat(prefixed, entry.URL, sizeof prefixed - 1 - kPrefixLength);
  CopyBounded(entry.URL, prefixed);
}

}  // namespace qvl
