// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scanning a page while its links are noted for the next update, and handing
// them on again when the page and everything its scan depends on are the
// same as then.
#include <cstdint>
#include <string>

#include "crawl/crawl_link_registry.h"
#include "crawl/page_link_store.h"
#include "crawl/url_database.h"
#include "pages/link_registry.h"
#include "pages/page_context.h"
#include "project/project.h"

namespace qvl {

// What, besides the page's bytes, decides which links its scan finds: the
// page's address, level and entry, whether links are followed, and the
// project's rules.
[[nodiscard]] std::uint64_t ScanContextOf(const PageContext& context, const TProject& project);

// Passes every link on to the crawl and notes those it took for the page.
class RecordingLinkRegistry : public LinkRegistry {
 public:
  // Notes nothing when page is null.
  RecordingLinkRegistry(CrawlLinkRegistry& crawl, PageLinkStore& store, StoredPageLinks* page)
      : crawl_(crawl), store_(store), page_(page) {}

  [[nodiscard]] bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                                  LinkPlace& place) override;
  void NoteLinkLeftAsItIs(const char* link) override { crawl_.NoteLinkLeftAsItIs(link); }
  // A link the crawl refused points at the web in the stored copy: the
  // page's links cannot be handed on without its scan.
  bool Refused() const { return refused_; }

 private:
  CrawlLinkRegistry& crawl_;
  PageLinkStore& store_;
  StoredPageLinks* page_;
  bool refused_ = false;
};

// Hands the noted links of a page to the crawl; false when one is refused
// (the scan is needed after all).
[[nodiscard]] bool ReplayLinks(const StoredPageLinks& links, PageLinkStore& store,
                               const UrlDatabase& database, CrawlLinkRegistry& crawl);

}  // namespace qvl
