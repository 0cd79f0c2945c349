// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_link_registry.h"

#include <string>

#include "common/bounded.h"
#include "crawl/local_storage.h"
#include "crawl/without_fragment.h"
#include "url/url.h"

namespace qvl {

bool CrawlLinkRegistry::RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                                     LinkPlace& place) {
  // Stored and named without the fragment, which may even hold a "/".
  const std::string url = WithoutFragment(absolute);
  if (refuses_ && refuses_(url, entryIndex)) return false;
  int index = database_.Find(url.c_str());
  if (index < 0) {
    // An address longer than the crawl's buffers would be fetched and named
    // as a shorter one: the link points at the web, whole.
    if (!FitsUrlBuffers(url.c_str())) {
      ++notFollowedWhole_;
      if (onTooLongToFetch_) onTooLongToFetch_(absolute);
      return false;
    }
    char name[kLocalNameSize];
    MakeLocalName(name, url.c_str(), database_, storageMode_);
    index = database_.Add(url.c_str(), name);
    // A full database cannot name the file: the link keeps pointing at the web.
    if (index < 0) {
      ++leftOut_;
      return false;
    }
    database_.Get(index).queued = false;
  }
  if (!RegisterRecord(index, level, notHtml, entryIndex)) return false;
  // The record's own address decides where its file is stored, whatever
  // spelling the link used (another letter case, or the address the record
  // was redirected to).
  const UrlRecord& record = database_.Get(index);
  CopyBounded(place.localName, record.LocalName().c_str());
  CopyBounded(place.address, record.Url().c_str());
  return true;
}

bool CrawlLinkRegistry::RegisterRecord(int index, int level, bool notHtml, int entryIndex) {
  if (index < 0 || index >= database_.Count()) return false;
  // A failed file the copy cannot serve is linked on the web, as every link
  // the crawl cannot serve.
  if (Unservable(index)) return false;
  UrlRecord& record = database_.Get(index);
  if (!record.queued) {
    queue_.Push(index, level, notHtml, entryIndex);
    record.queued = true;
    if (page_ >= 0) NoteReferer(index);
  }
  if (page_ >= 0) links_.Add(page_, index);
  lastRecord_ = index;
  return true;
}

// The first page that queued the record; a record queued again (a later
// crawl's pass) keeps it.
void CrawlLinkRegistry::NoteReferer(int record) {
  const auto at = static_cast<std::size_t>(record);
  if (at >= referers_.size()) referers_.resize(at + 1, -1);
  if (referers_[at] < 0) referers_[at] = page_;
}

bool CrawlLinkRegistry::Unservable(int record) const {
  if (record < 0 || record >= database_.Count()) return false;
  const UrlRecord& found = database_.Get(record);
  if (refused_.count(record) != 0 && found.state != UrlState::Stored) return true;
  return failedWithoutCopy_.count(record) != 0 && found.notHtml != 0 && found.state == UrlState::Failed;
}

CrawlLinkRegistry::PagesToMendList CrawlLinkRegistry::PagesToMend() const {
  std::set<int> pages;
  const bool whole = links_.ForEach([&](int page, int target) {
    if (renamed_.count(target) != 0 || Unservable(target)) pages.insert(page);
  });
  return {{pages.begin(), pages.end()}, whole};
}

CrawlLinkRegistry::BrokenLinks CrawlLinkRegistry::CountBrokenLinks() const {
  BrokenLinks broken;
  std::set<int> pages;
  std::set<int> addresses;
  broken.whole = links_.ForEach([&](int page, int target) {
    if (failedWithoutCopy_.count(target) == 0) return;
    ++broken.links;
    pages.insert(page);
    addresses.insert(target);
  });
  broken.pages = static_cast<int>(pages.size());
  broken.addresses = static_cast<int>(addresses.size());
  return broken;
}

}  // namespace qvl
