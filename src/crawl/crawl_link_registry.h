#pragma once
// The link rewriter's view of the running crawl: links it fetches are
// recorded in the URL database (named once) and queued once per crawl.
#include "crawl/crawl_queue.h"
#include "crawl/url_database.h"
#include "pages/link_registry.h"

namespace qvl {

class CrawlLinkRegistry : public LinkRegistry {
 public:
  CrawlLinkRegistry(UrlDatabase& database, CrawlQueue& queue, TStorageMode storageMode)
      : database_(database), queue_(queue), storageMode_(storageMode) {}

  [[nodiscard]] bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                                  LinkPlace& place) override;

 private:
  UrlDatabase& database_;
  CrawlQueue& queue_;
  TStorageMode storageMode_;
};

}  // namespace qvl
