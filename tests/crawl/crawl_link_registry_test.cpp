// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_link_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/local_storage.h"

namespace qvl {
namespace {

TEST(CrawlLinkRegistry, RecordsNamesAndQueuesEachAddressOncePerCrawl) {
  UrlDatabase db;
  CrawlQueue queue;
  CrawlLinkRegistry registry(db, queue, TStorageMode::smShort);
  LinkPlace place;
  const char* name = place.localName;

  ASSERT_TRUE(registry.RegisterLink("http://h/a/page.htm#top", 2, false, 1, place));
  EXPECT_STREQ(name, "page.htm");
  ASSERT_TRUE(registry.RegisterLink("http://H/a/page.htm", 3, false, 0, place));
  EXPECT_STREQ(name, "page.htm") << "the same target from a second page gets the same file";
  ASSERT_TRUE(registry.RegisterLink("http://h/b/page.htm", 2, true, 1, place));
  EXPECT_STREQ(name, "page0.htm");

  ASSERT_EQ(queue.Total(), 2u);
  QueueItem item;
  ASSERT_TRUE(queue.Pop(db, &item));
  EXPECT_EQ(item.url, "http://h/a/page.htm") << "queued without its fragment";
  EXPECT_EQ(item.level, 2);
  EXPECT_EQ(item.entryIndex, 1);
  EXPECT_EQ(item.localName, "page.htm");
  ASSERT_TRUE(queue.Pop(db, &item));
  EXPECT_EQ(item.notHtml, 1);

  // A record known from an earlier crawl keeps its name and is queued once.
  db.SetAllQueued(false);
  ASSERT_TRUE(registry.RegisterLink("http://h/b/page.htm", 4, false, 0, place));
  ASSERT_TRUE(registry.RegisterLink("http://h/b/page.htm", 4, false, 0, place));
  EXPECT_STREQ(name, "page0.htm");
  EXPECT_EQ(queue.Total(), 3u);
}

// Every spelling of a recorded address names the directory of the one file
// the record has, so the reference built from the place leads to it.
// An address longer than the crawl can fetch and name whole is never
// recorded as the shorter one it would be cut to, nor found as a record
// that shares its first part: the link points at the web, and the log says so.
TEST(CrawlLinkRegistry, AnAddressTooLongToHoldWholeIsNotRecorded) {
  UrlDatabase db;
  CrawlQueue queue;
  CrawlLinkRegistry registry(db, queue, TStorageMode::smShort);
  std::vector<std::string> noted;
  registry.OnLinkTooLongToFetch([&noted](const char* link) { noted.emplace_back(link); });
  // As long as a record's address can be: a longer one cut would be it.
  const std::string known = "http://h/q?" + std::string(kUrlSize - 12, 'q');
  ASSERT_GE(db.Add(known.c_str(), "q.htm"), 0);
  LinkPlace place;
  for (const std::string& link : {"http://h/" + std::string(3000, 'a') + ".png", known + "tail"}) {
    EXPECT_FALSE(registry.RegisterLink(link.c_str(), 2, true, 0, place)) << link.size();
    EXPECT_LT(db.Find(link.c_str()), 0) << link.size();
  }
  EXPECT_EQ(db.Count(), 1);
  EXPECT_EQ(queue.Total(), 0u);
  EXPECT_EQ(noted.size(), 2u);
  EXPECT_EQ(registry.LeftOut(), 0) << "not a full database";
}

// Every spelling of a recorded address names the directory of the one file
// the record has, so the reference built from the place leads to it.
TEST(CrawlLinkRegistry, EverySpellingOfARecordedAddressGetsTheRecordsPlace) {
  UrlDatabase db;
  CrawlQueue queue;
  CrawlLinkRegistry registry(db, queue, TStorageMode::smLong);
  LinkPlace place;
  ASSERT_TRUE(registry.RegisterLink("http://localhost:8770/docs/a.htm", 2, false, 0, place));
  // Index 0 is the record just added; its final address becomes a second key that leads back to
  // /docs/a.htm.
  db.SetFinalUrl(0, "http://localhost:8770/moved/a.htm");
  const char* spellings[] = {
      "http://localhost:8770/docs/a.htm",
      "HTTP://LOCALHOST:8770/docs/a.htm",
      "http://localhost:8770/docs/a.htm#part",
      "http://localhost:8770/moved/a.htm",
  };
  for (const char* spelling : spellings) {
    ASSERT_TRUE(registry.RegisterLink(spelling, 2, false, 0, place)) << spelling;
    EXPECT_STREQ(place.address, "http://localhost:8770/docs/a.htm") << spelling;
    EXPECT_STREQ(place.localName, "a.htm") << spelling;
  }
  EXPECT_EQ(db.Count(), 1);
  EXPECT_EQ(queue.Total(), 1u);

  // The server's paths have case: another letter case is another file.
  ASSERT_TRUE(registry.RegisterLink("http://localhost:8770/docs/A.htm", 2, false, 0, place));
  EXPECT_STREQ(place.address, "http://localhost:8770/docs/A.htm");
  // File names clash regardless of letter case, although addresses do not: a.htm is taken, so
  // A.htm becomes A0.htm.
  EXPECT_STREQ(place.localName, "A0.htm");
  EXPECT_EQ(db.Count(), 2);
}

TEST(CrawlLinkRegistry, CountsLocalLinksLeftBrokenByFailedAddresses) {
  UrlDatabase db;
  CrawlQueue queue;
  CrawlLinkRegistry registry(db, queue, TStorageMode::smShort);
  LinkPlace place;
  const int home = db.Add("http://h/", "index.htm");
  const int other = db.Add("http://h/other.htm", "other.htm");
  registry.BeginPage(home);
  for (const char* link :
       {"http://h/gone.htm", "http://h/gone.htm#part", "http://h/img.gif", "http://h/ok.htm"})
    ASSERT_TRUE(registry.RegisterLink(link, 2, false, 0, place));
  registry.BeginPage(other);
  ASSERT_TRUE(registry.RegisterLink("http://h/img.gif", 2, true, 0, place));
  ASSERT_TRUE(registry.RegisterLink("http://h/ok.htm", 2, false, 0, place));
  EXPECT_EQ(registry.CountBrokenLinks().links, 0) << "nothing failed yet";

  registry.NoteFailedWithoutCopy(db.Find("http://h/gone.htm"));
  registry.NoteFailedWithoutCopy(db.Find("http://h/img.gif"));
  const auto broken = registry.CountBrokenLinks();
  // The first page has three broken links (gone.htm twice, img.gif once) and the second has one,
  // img.gif; ok.htm never failed and adds nothing.
  EXPECT_EQ(broken.links, 4) << "every link counts, also a second one to the same address";
  EXPECT_EQ(broken.pages, 2);
  EXPECT_EQ(broken.addresses, 2);
}

}  // namespace
}  // namespace qvl
