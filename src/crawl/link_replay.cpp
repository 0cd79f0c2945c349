// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/link_replay.h"

#include <utility>

namespace qvl {
namespace {

// Raised whenever the scanner finds other links in the same bytes, so that
// what an older build noted is scanned again.
constexpr std::uint64_t kScannerGeneration = 2;

std::uint64_t HashNumber(std::uint64_t hash, std::int64_t value) {
  return HashBytes(hash, &value, sizeof value);
}

std::uint64_t HashItem(std::uint64_t hash, const PageItem& item) {
  hash = HashText(hash, item.url);
  hash = HashText(hash, item.localName);
  hash = HashNumber(hash, item.level);
  hash = HashNumber(hash, item.notHtml ? 1 : 0);
  return HashNumber(hash, item.entryIndex);
}

std::uint64_t HashEntry(std::uint64_t hash, const TEntry& e) {
  hash = HashText(hash, e.URL);
  const std::uint8_t flags[] = {e.Enabled,
                                e.Images,
                                e.Audio,
                                e.Video,
                                e.Java,
                                e.ActiveX,
                                e.Plugins,
                                e.Other,
                                e.MaxLevels,
                                e.Spare9,
                                e.External,
                                e.SameDir,
                                static_cast<std::uint8_t>(e.QuickFilter)};
  hash = HashBytes(hash, flags, sizeof flags);
  hash = HashText(hash, e.Include);
  hash = HashText(hash, e.Exclude);
  return HashText(hash, e.AltHost);
}

}  // namespace

std::uint64_t ScanContextOf(const PageContext& context, const TProject& project) {
  std::uint64_t hash = HashNumber(kHashSeed, static_cast<std::int64_t>(kScannerGeneration));
  hash = HashItem(hash, context.page);
  hash = HashItem(hash, context.location);
  hash = HashNumber(hash, context.followLinks ? 1 : 0);
  hash = HashNumber(hash, context.emails != nullptr ? 1 : 0);
  hash = HashNumber(hash, static_cast<std::int64_t>(project.StorageMode));
  hash = HashNumber(hash, project.Entries.Count());
  for (int i = 0; i < project.Entries.Count(); ++i) {
    const TEntry* entry = project.Entries.Get(i);
    if (entry != nullptr) hash = HashEntry(hash, *entry);
  }
  return hash;
}

bool RecordingLinkRegistry::RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                                         LinkPlace& place) {
  if (!crawl_.RegisterLink(absolute, level, notHtml, entryIndex, place)) {
    refused_ = true;
    return false;
  }
  // Noted as the known address it was found as, which finds the same
  // record again whatever spelling the link used.
  if (page_ != nullptr &&
      !store_.Add(*page_, crawl_.LastRecord(), place.address, level, notHtml, entryIndex)) {
    refused_ = true;
  }
  return true;
}

bool ReplayLinks(const StoredPageLinks& links, PageLinkStore& store, const UrlDatabase& database,
                 CrawlLinkRegistry& crawl) {
  for (const StoredLink& link : links.links) {
    // A page links to the same few addresses as its neighbours: each is
    // looked up once per crawl.
    int& record = store.RecordOf(link.address);
    if (record == -2) record = database.Find(store.Address(link.address).c_str());
    if (!crawl.RegisterRecord(record, link.level, link.notHtml != 0, link.entryIndex)) return false;
  }
  return true;
}

}  // namespace qvl
