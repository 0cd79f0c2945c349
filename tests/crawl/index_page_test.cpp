// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "crawl/local_storage.h"
#include "crawl/scheduler_internal.h"
#include "crawl/url_database.h"

namespace qvl {
namespace {

TEST(IndexPage, OneLinePerEnabledEntryRelativeToTheBase) {
  auto project = NewProject();
  const char* urls[] = {"http://site.example:81/a/b/page.htm#top", "http://other.example/",
                        "http://off.example/x.htm", "http://site.example/new.htm"};
  for (const char* url : urls) EXPECT_GE(project->Entries.Append(NewEntryFromURL(url)), 0);
  project->Entries.Get(1)->Description[0] = '\0';
  std::snprintf(project->Entries.Get(0)->Description, kEntryTextSize, "Start <here>");
  project->Entries.Get(2)->Enabled = 0;

  UrlDatabase database;
  // Recorded without the "#top" that the entry carries: the lookup has to ignore the fragment,
  // while the link keeps it. The name page0.htm differs from the address's own page.htm, which
  // shows that the link uses the record.
  EXPECT_GE(database.Add("http://site.example:81/a/b/page.htm", "page0.htm"),
            0);  // named by an earlier crawl
  EXPECT_GE(database.Add("http://other.example/", "other_example.htm"), 0);

  struct Case {
    TStorageMode mode;
    const char* first;
    const char* second;
    // Belongs to the fourth address but is compared with lines[2], because the disabled third
    // entry yields no line.
    const char* fourth;
  } cases[] = {
      {TStorageMode::smSingle, "news/page0.htm#top", "news/other_example.htm", "news/new.htm"},
      {TStorageMode::smShort, "site.example/page0.htm#top", "other.example/other_example.htm",
       "site.example/new.htm"},
      {TStorageMode::smLong, "site.example/a/b/page0.htm#top", "other.example/other_example.htm",
       "site.example/new.htm"},
  };
  for (const Case& c : cases) {
    const StorageLayout layout = MakeStorageLayout("/b/sites", "/p/news.qvl", c.mode, "");
    const std::vector<IndexLine> lines = IndexPageLines(*project, database, layout);
    ASSERT_EQ(lines.size(), 3u) << "the disabled entry has no line";
    EXPECT_EQ(lines[0].link, c.first) << static_cast<int>(c.mode);
    EXPECT_EQ(lines[0].text, "Start <here>");
    EXPECT_EQ(lines[1].link, c.second) << static_cast<int>(c.mode);
    EXPECT_EQ(lines[1].text, "other_example.htm") << "no description: the local file name";
    EXPECT_EQ(lines[2].link, c.fourth) << static_cast<int>(c.mode);
  }
  EXPECT_EQ(database.Count(), 2) << "a name made for the index page is not recorded";
}

// The link is the encoded form of the stored path, and a known address lies
// where its record's spelling puts it.
TEST(IndexPage, LinksAreEncodedAndFollowTheRecord) {
  auto project = NewProject();
  ASSERT_GE(project->Entries.Append(NewEntryFromURL("http://H/docs/caf%C3%A9.htm#t%C3%A9 x")), 0);
  // Has no record, so its name comes from the address. The "%3F" must stay encoded in the link,
  // since a bare "?" would start a query there.
  ASSERT_GE(project->Entries.Append(NewEntryFromURL("http://h/a%20b/x%3Fy.htm")), 0);
  UrlDatabase database;
  ASSERT_GE(database.Add("http://h/docs/caf%C3%A9.htm", "caf\xC3\xA9.htm"), 0);
  const StorageLayout layout = MakeStorageLayout("/b/sites", "/p/news.qvl", TStorageMode::smLong, "");
  const std::vector<IndexLine> lines = IndexPageLines(*project, database, layout);
  ASSERT_EQ(lines.size(), 2u);
  // The host is "h" as recorded, not the entry's "H". The raw bytes of the recorded name are
  // percent-encoded, and in the fragment the blank becomes "%20" while the existing "%C3%A9" is
  // not encoded twice.
  EXPECT_EQ(lines[0].link, "h/docs/caf%C3%A9.htm#t%C3%A9%20x");
  EXPECT_EQ(lines[1].link, "h/a%20b/x%3Fy.htm");
}

}  // namespace
}  // namespace qvl
