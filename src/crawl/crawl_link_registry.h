#pragma once
// The link rewriter's view of the running crawl: links it fetches are
// recorded in the URL database (named once) and queued once per crawl.
#include "crawl/crawl_queue.h"
#include "crawl/url_database.h"
#include "pages/link_registry.h"

namespace qvl {

class CrawlLinkRegistry : public LinkRegistry {
 public:
  CrawlLinkRegistry(UrlDatabase& database, CrawlQueue& queue, int storageMode)
      : database_(database), queue_(queue), storageMode_(storageMode) {}

  bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex, LinkPlace& place) override;

  // Addresses that could not be recorded because the database was full.
  int LeftOut() const { return leftOut_; }

 private:
  UrlDatabase& database_;
  CrawlQueue& queue_;
  int storageMode_;
  int leftOut_ = 0;
};

}  // namespace qvl
