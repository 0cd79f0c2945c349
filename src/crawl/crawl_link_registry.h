// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link rewriter's view of the running crawl: links it fetches are
// recorded in the URL database (named once) and queued once per crawl.
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crawl/crawl_queue.h"
#include "crawl/link_runs.h"
#include "crawl/url_database.h"
#include "pages/link_registry.h"

namespace qvl {

class CrawlLinkRegistry : public LinkRegistry {
 public:
  CrawlLinkRegistry(UrlDatabase& database, CrawlQueue& queue, TStorageMode storageMode)
      : database_(database), queue_(queue), storageMode_(storageMode) {}

  [[nodiscard]] bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                                  LinkPlace& place) override;
  // Heard by the crawl's log.
  void NoteLinkLeftAsItIs(const char* link) override {
    ++notFollowedWhole_;
    if (onLinkLeftAsItIs_) onLinkLeftAsItIs_(link);
  }
  void OnLinkLeftAsItIs(std::function<void(const char*)> heard) { onLinkLeftAsItIs_ = std::move(heard); }
  // An address longer than the crawl fetches and names whole: the link
  // points at the web instead.
  void OnLinkTooLongToFetch(std::function<void(const char*)> heard) { onTooLongToFetch_ = std::move(heard); }

  // As RegisterLink, for the link found as the record at index before.
  [[nodiscard]] bool RegisterRecord(int index, int level, bool notHtml, int entryIndex);

  // The record the last link registered was found as.
  int LastRecord() const { return lastRecord_; }

  // Asked before a link is recorded: true when robots.txt refuses the
  // address, which then keeps pointing at the web.
  void SetRefusal(std::function<bool(const std::string& url, int entryIndex)> refuses) {
    refuses_ = std::move(refuses);
  }
  // The record of the page whose link first queued record, or -1.
  int RefererOf(int record) const {
    const auto at = static_cast<std::size_t>(record);
    return record >= 0 && at < referers_.size() ? referers_[at] : -1;
  }

  // Addresses that could not be recorded because the database was full.
  int LeftOut() const { return leftOut_; }
  // Links left as the page had them or linked on the web, being too long to
  // follow whole: each is named in the log, and their count in the summary.
  int NotFollowedWhole() const { return notFollowedWhole_; }
  // The links registered from now on are those of the page of this record.
  void BeginPage(int record) {
    page_ = record;
    links_.BeginRun();
  }
  // The links registered since BeginPage are registered again (the page is
  // scanned after all): each counts once.
  void ForgetPageLinks() { links_.DropOpenRun(); }
  // The address of record failed and left no copy for its links to find.
  void NoteFailedWithoutCopy(int record) { failedWithoutCopy_.insert(record); }
  // The record's file took another name after pages had linked to it.
  void NoteRenamed(int record) { renamed_.insert(record); }
  // Robots.txt refused the record's address after pages had linked to it
  // (another site's rules come with its first fetch).
  void NoteRefused(int record) { refused_.insert(record); }
  // A link to this record cannot be served by the copy: a file that is no
  // page (no error page stands in for it) failed without a copy, or an
  // address robots.txt refused that has no copy from before.
  [[nodiscard]] bool Unservable(int record) const;
  // Stored pages written with local links that no longer lead to their
  // file: to a record renamed since, or to one that is unservable. Not
  // whole when the links could not all be read back from their scratch file.
  struct PagesToMendList {
    std::vector<int> pages;
    bool whole = true;
  };
  [[nodiscard]] PagesToMendList PagesToMend() const;

  // Local links of stored pages whose file is missing because its address
  // failed: they work again after the next successful update.
  struct BrokenLinks {
    int links = 0;
    int pages = 0;
    int addresses = 0;
    // False when the links could not all be read back from their scratch
    // file: the counts are then those of the links that were.
    bool whole = true;
  };
  [[nodiscard]] BrokenLinks CountBrokenLinks() const;

 private:
  void NoteReferer(int record);

  UrlDatabase& database_;
  CrawlQueue& queue_;
  TStorageMode storageMode_;
  int leftOut_ = 0;
  int notFollowedWhole_ = 0;
  int page_ = -1;
  int lastRecord_ = -1;
  LinkRuns links_;
  std::set<int> failedWithoutCopy_;
  std::set<int> renamed_;
  std::set<int> refused_;
  std::function<bool(const std::string&, int)> refuses_;
  std::function<void(const char*)> onLinkLeftAsItIs_;
  std::function<void(const char*)> onTooLongToFetch_;
  // By record; -1 where no page queued it (a deque: one entry per address
  // of a large site, grown without copies).
  std::deque<std::int32_t> referers_;
};

}  // namespace qvl
