// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/text_addresses.h"

#include <cstring>
#include <utility>

#include "common/ascii.h"
#include "project/lists.h"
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

// Where "http://" or "https://" starts at or after from; npos when nowhere.
// The text's length is known once, so a long text is read once in all.
std::size_t FindAddress(std::string_view text, std::size_t from) {
  while ((from = text.find(kPrefix, from)) != std::string_view::npos) {
    const std::string_view after = text.substr(from + 4);
    if (after.starts_with("://") || after.starts_with("s://")) return from;
    from += 4;
  }
  return std::string_view::npos;
}

}  // namespace

KnownAddresses TakeKnownAddresses(const TProject& project) {
  KnownAddresses known;
  for (int i = 0; i < project.Entries.Count(); ++i) known.keys.insert(MatchKey(project.Entries.Get(i)->URL));
  known.room = kMaxListItems - project.Entries.Count();
  return known;
}

FoundAddresses FindNewAddresses(std::string_view text, KnownAddresses known) {
  FoundAddresses found;
  // Text after a NUL is not looked at.
  const std::string_view searched = text.substr(0, text.find('\0'));
  std::size_t from = 0;
  char run[kRunCapacity + 1];
  while (from < searched.size()) {
    const std::size_t at = FindAddress(searched, from);
    if (at == std::string_view::npos) break;
    const std::size_t length = CopyUrlRun(run, kRunCapacity, searched.data() + at, searched.size() - at);
    from = at + (length > 0 ? length : std::strlen(kPrefix));
    if (!IsWebAddress(run)) continue;
    if (length >= kEntryTextSize) {
      ++found.tooLong;
      continue;
    }
    std::string key = MatchKey(run);
    if (known.keys.count(key) != 0) continue;
    if (static_cast<int>(found.entries.size()) >= known.room) {
      ++found.leftOut;  // the list is full
      continue;
    }
    known.keys.insert(std::move(key));
    found.entries.push_back(NewEntryFromURL(run));
  }
  return found;
}

TextAddresses AddFoundAddresses(TProject& project, FoundAddresses found) {
  TextAddresses result;
  result.leftOut = found.leftOut;
  result.tooLong = found.tooLong;
  for (std::unique_ptr<TEntry>& entry : found.entries) {
    const int index = AddEntry(project, std::move(entry));
    if (index < 0) {
      ++result.leftOut;  // the project changed since its addresses were taken
      continue;
    }
    result.added.push_back(index);
  }
  return result;
}

TextAddresses AddAddressesFromText(TProject& project, std::string_view text) {
  return AddFoundAddresses(project, FindNewAddresses(text, TakeKnownAddresses(project)));
}

}  // namespace qvl
