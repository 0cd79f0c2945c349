// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_target.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/file_class.h"
#include "pages/link_filter.h"
#include "pages/link_memo.h"
#include "pages/link_rewriter.h"
#include "pages/link_value.h"
#include "pages/local_reference.h"
#include "pages/tag_attributes.h"
#include "url/url.h"

namespace qvl {

namespace {

// The entry's rules for a resolved link, asked once.
void TestAdmission(const PageContext& context, LinkReading& reading, int assumedClass) {
  reading.tested = true;
  if (!context.followLinks || context.project == nullptr) return;
  const TEntry* entry = context.project->Entries.Get(context.page.entryIndex);
  if (entry == nullptr) return;
  reading.admitted = TestLinkAs(reading.absolute.data(), *entry, assumedClass, reading.fileClass);
}

// Registers the link and yields where its file lies; false when it is not
// fetched (the rules, the level) or cannot be recorded.
bool FetchLink(PageContext& context, const LinkReading& reading, LinkPlace& place) {
  if (!context.followLinks || context.registry == nullptr || context.project == nullptr || !reading.admitted)
    return false;
  return context.registry->RegisterLink(reading.absolute.data(), context.page.level + 1,
                                        !IsPageClass(reading.fileClass), context.page.entryIndex, place);
}

// Where a reading worked out here keeps the address it names: a link read
// into a buffer resolves into resolved, one read whole into text.
struct ReadingStorage {
  char resolved[kUrlSize];
  std::string text;
};

LinkReading ReadLink(const PageContext& context, const char* found, ReadingStorage& storage) {
  LinkReading reading;
  char link[kAttributeValueSize];
  CopyBounded(link, found);
  const bool web = CleanWebLinkValue(link, sizeof link);
  // Another scheme, or a place in this page, stays as it is.
  if (link[0] == '\0' || link[0] == '#' || !web) return reading;
  if (!ResolvePageLink(storage.resolved, link, context.base, context.page.url)) {
    reading.kind = LinkReading::Kind::LeftAsItIs;
    return reading;
  }
  reading.kind = LinkReading::Kind::Resolved;
  reading.absolute = storage.resolved;
  return reading;
}

LinkReading ReadLinkText(const PageContext& context, const char* found, ReadingStorage& storage) {
  LinkReading reading;
  std::string link = found;
  const bool web = CleanWebLinkText(link);
  if (link.empty() || link[0] == '#' || !web) return reading;
  reading.kind = LinkReading::Kind::Resolved;
  storage.text = ResolvePageLinkText(link.c_str(), context.base, context.page.url);
  reading.absolute = storage.text;
  return reading;
}

// The link's reading: taken back from the first step's notes when the
// walk has them, else worked out into storage (and noted when the walk
// notes them).
LinkReading ReadingOf(PageContext& context, const LinkAsked& asked, ReadingStorage& storage) {
  LinkReading reading;
  if (context.memo != nullptr && context.memo->Replay(asked, reading)) return reading;
  const char* found = asked.found.data();
  reading = asked.whole ? ReadLinkText(context, found, storage) : ReadLink(context, found, storage);
  if (reading.kind == LinkReading::Kind::Resolved && asked.mayFetch)
    TestAdmission(context, reading, asked.assumedClass);
  if (context.memo != nullptr) context.memo->Note(asked, reading);
  return reading;
}

LinkAsked AskedOf(const PageContext& context, const char* found, bool mayFetch, int assumedClass,
                  bool whole) {
  return LinkAsked{found, context.base != nullptr ? std::string_view(context.base) : std::string_view(""),
                   mayFetch, assumedClass, whole};
}

// The reference to the local copy of a registered link; its fragment still
// follows.
std::string LocalValue(PageContext& context, std::string_view absolute, const LinkPlace& place) {
  // The file lies where its known address puts it.
  std::string target = place.address[0] != '\0' ? std::string(place.address) : std::string(absolute);
  if (const std::size_t hash = absolute.find('#'); hash != std::string_view::npos)
    target += absolute.substr(hash);
  char reference[kLocalLinkSize];
  if (context.pageDirectory != nullptr) {
    LocalReferenceFrom(reference, context.project->StorageMode, context.pageDirectory, target.c_str(),
                       place.localName);
  } else {
    LocalReference(reference, context.project->StorageMode, context.location.url, target.c_str(),
                   place.localName);
  }
  return reference;
}

}  // namespace

LinkTarget TargetOfLink(PageContext& context, const char* found, bool mayFetch, char* value,
                        int assumedClass) {
  ReadingStorage storage;
  const LinkReading reading =
      ReadingOf(context, AskedOf(context, found, mayFetch, assumedClass, false), storage);
  if (reading.kind == LinkReading::Kind::Unchanged) return LinkTarget::Unchanged;
  if (reading.kind == LinkReading::Kind::LeftAsItIs) {
    if (context.registry != nullptr) context.registry->NoteLinkLeftAsItIs(found);
    return LinkTarget::Unchanged;
  }
  LinkPlace place;
  if (!mayFetch || !FetchLink(context, reading, place)) {
    CopyBounded(value, reading.absolute.data(), kUrlSize);
    return LinkTarget::Web;
  }
  CopyBounded(value, LocalValue(context, reading.absolute, place).c_str(), kUrlSize);
  return LinkTarget::Local;
}

LinkTarget TargetOfLinkText(PageContext& context, const char* found, bool mayFetch, std::string& value,
                            int assumedClass) {
  ReadingStorage storage;
  const LinkReading reading =
      ReadingOf(context, AskedOf(context, found, mayFetch, assumedClass, true), storage);
  if (reading.kind != LinkReading::Kind::Resolved) return LinkTarget::Unchanged;
  LinkPlace place;
  if (!mayFetch || !FetchLink(context, reading, place)) {
    value = std::string(reading.absolute);
    return LinkTarget::Web;
  }
  value = LocalValue(context, reading.absolute, place);
  return LinkTarget::Local;
}

}  // namespace qvl
