#include "project/entry.h"

#include <cstddef>
#include <cstring>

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
  constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
  if (std::strlen(entry.URL) > kPrefixLength && StartsWithNoCase(entry.URL, kPrefix)) {
    std::memcpy(entry.URL, kPrefix, kPrefixLength);
    return;
  }
  char prefixed[kEntryTextSize];
  CopyBounded(prefixed, kPrefix);
  // An address too long for the prefix loses its end, as every cut text does.
  std::strncat(prefixed, entry.URL, sizeof prefixed - 1 - kPrefixLength);
  CopyBounded(entry.URL, prefixed);
}

}  // namespace qvl
