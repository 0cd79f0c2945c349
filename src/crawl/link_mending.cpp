// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/link_mending.h"

#include <unistd.h>

#include <string>

#include "common/bounded.h"
#include "crawl/crawl_session.h"
#include "crawl/error_page.h"
#include "crawl/file_copy.h"
#include "crawl/local_storage.h"
#include "crawl/stored_file.h"
#include "crawl/without_fragment.h"
#include "pages/html_scanner.h"
#include "platform/file_dates.h"

namespace qvl {

namespace {

// Looks links up among the known addresses only: nothing is added or
// queued any more, and a link the copy cannot serve points at the web.
class MendingRegistry : public LinkRegistry {
 public:
  MendingRegistry(const UrlDatabase& database, const CrawlLinkRegistry& crawl)
      : database_(database), crawl_(crawl) {}

  [[nodiscard]] bool RegisterLink(const char* absolute, int, bool, int, LinkPlace& place) override {
    const std::string url = WithoutFragment(absolute);
    const int index = database_.Find(url.c_str());
    if (index < 0 || crawl_.Unservable(index)) return false;
    const UrlRecord& record = database_.Get(index);
    CopyBounded(place.localName, record.LocalName().c_str());
    CopyBounded(place.address, record.Url().c_str());
    return true;
  }

 private:
  const UrlDatabase& database_;
  const CrawlLinkRegistry& crawl_;
};

PageItem ItemOf(const UrlRecord& record, const char* url) {
  PageItem item;
  item.url = url;
  item.level = record.level;
  item.localName = record.LocalName().c_str();
  item.notHtml = false;
  item.entryIndex = record.entryIndex;
  return item;
}

// True when the page's stored copy was written again.
bool MendPage(const TProject& project, CrawlRecords& records, const StorageLayout& layout, int index,
              MendingRegistry& registry) {
  const UrlRecord& record = records.database.Get(index);
  if (record.state != UrlState::Stored || record.notHtml != 0) return false;
  const std::string path = LocalPath(layout, record.Url().c_str(), record.LocalName().c_str());
  const StoredFile stored = LookAtStoredFile(path.c_str());
  if (!stored.exists || !stored.regular ||
      IsErrorPage(path.c_str(), stored.fingerprint.size, record.Url().c_str()))
    return false;
  const std::string linksFrom = record.FinalUrl().empty() ? record.Url() : record.FinalUrl();
  const std::string scanned = layout.tempDir + "/mend.page";
  PageContext context;
  context.inputPath = path.c_str();
  context.outputPath = scanned.c_str();
  context.unchangedPath = path.c_str();
  context.page = ItemOf(record, linksFrom.c_str());
  context.location = ItemOf(record, record.Url().c_str());
  context.project = &project;
  // The page was scanned with its links followed, or it would hold no
  // local link to mend.
  context.followLinks = true;
  context.registry = &registry;
  if (!ScanPage(context) || !FileExists(scanned.c_str())) return false;
  if (!MoveFileOver(scanned.c_str(), path.c_str())) {
    (void)::unlink(scanned.c_str());  // the page stays as it was; nothing to report
    return false;
  }
  // Its noted links were those of the copy before: the next update scans it.
  records.pageLinks.Forget(record.Url());
  return true;
}

}  // namespace

int MendStoredLinks(const TProject& project, CrawlRecords& records, const StorageLayout& layout,
                    CrawlLog& log) {
  MendingRegistry registry(records.database, records.registry);
  int mended = 0;
  const CrawlLinkRegistry::PagesToMendList toMend = records.registry.PagesToMend();
  for (const int page : toMend.pages) {
    if (MendPage(project, records, layout, page, registry)) ++mended;
  }
  if (!toMend.whole) {
    log.Warning(
        "the links of the stored pages could not all be read back from their scratch file: some pages may "
        "still link to a renamed or failed file, and the count of broken links is short");
  }
  return mended;
}

}  // namespace qvl
