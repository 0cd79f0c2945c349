// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/text_addresses.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "common/ascii.h"
#include "project/entry.h"
#include "url/url.h"

namespace qvl {

namespace {
constexpr std::size_t kRunCapacity = 500;
constexpr char kPrefix[] = "http";

// The form in which two entries' addresses count as the same (as
// FindEntryByURL compares them): letter case ignored, one final "/" dropped.
std::string MatchKey(const char* url) {
  std::string key(url);
  if (!key.empty() && key.back() == '/') key.pop_back();
  for (char& c : key) c = ToLowerAscii(c);
  return key;
}

// Where "http://" or "https://" starts at or after from; -1 when nowhere.
int FindAddress(const char* text, int from, int last) {
  while (from <= last) {
    const int found = FindInRange(text, from, last, kPrefix);
    if (found < 0) return -1;
    const char* after = text + found + 4;
    if (std::strncmp(after, "://", 3) == 0 || std::strncmp(after, "s://", 4) == 0) return found;
    from = found + 4;
  }
  return -1;
}

}  // namespace

TextAddresses AddAddressesFromText(TProject& project, std::string_view text) {
  TextAddresses result;
  std::unordered_set<std::string> known;
  for (int i = 0; i < project.Entries.Count(); ++i) known.insert(MatchKey(project.Entries.Get(i)->URL));
  // The search works on a terminated copy, since the text may hold NULs.
  const std::string copy(text);
  const char* start = copy.c_str();
  const int last = static_cast<int>(std::strlen(start)) - 1;
  int from = 0;
  char run[kRunCapacity + 1];
  while (from <= last) {
    const int found = FindAddress(start, from, last);
    if (found < 0) break;
    const std::size_t length =
        CopyUrlRun(run, kRunCapacity, start + found, static_cast<std::size_t>(last - found + 1));
    from = found + static_cast<int>(length > 0 ? length : std::strlen(kPrefix));
    if (!IsWebAddress(run)) continue;
    if (length >= kEntryTextSize) {
      ++result.tooLong;
      continue;
    }
    std::string key = MatchKey(run);
    if (known.count(key) != 0) continue;
    const int index = AddEntry(project, NewEntryFromURL(run));
    if (index < 0) {
      ++result.leftOut;  // the list is full
      continue;
    }
    known.insert(std::move(key));
    result.added.push_back(index);
  }
  return result;
}

}  // namespace qvl
