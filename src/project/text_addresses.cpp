// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/text_addresses.h"

#include <cstring>
#include <string>

#include "project/entry.h"
#include "url/url.h"

namespace qvl {

namespace {
constexpr std::size_t kRunCapacity = 500;
constexpr char kPrefix[] = "http://";
}  // namespace

std::vector<int> AddAddressesFromText(TProject& project, std::string_view text) {
  std::vector<int> added;
  // The search works on a terminated copy, since the text may hold NULs.
  const std::string copy(text);
  const char* start = copy.c_str();
  const int last = static_cast<int>(std::strlen(start)) - 1;
  int from = 0;
  char run[kRunCapacity + 1];
  while (from <= last) {
    const int found = FindInRange(start, from, last, kPrefix);
    if (found < 0) break;
    const std::size_t length =
        CopyUrlRun(run, kRunCapacity, start + found, static_cast<std::size_t>(last - found + 1));
    from = found + static_cast<int>(length > 0 ? length : std::strlen(kPrefix));
    if (length >= kEntryTextSize || !IsWebAddress(run) || FindEntryByURL(project, run) >= 0) continue;
    const int index = AddEntry(project, NewEntryFromURL(run));
    if (index < 0) break;  // the list is full
    added.push_back(index);
  }
  return added;
}

}  // namespace qvl
