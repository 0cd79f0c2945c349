// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/reports.h"

#include <gtest/gtest.h>

#include "crawl/error_page.h"
#include "temp_tree.h"

namespace qvl {
namespace {

using testing_support::ReadFileText;
using testing_support::TempTree;
using testing_support::WriteFileText;

TEST(Reports, IndexPageEscapesLinksAndTexts) {
  TempTree tree;
  const std::string path = tree / "news.htm";
  ASSERT_TRUE(WriteIndexPage(path.c_str(), {{"site.example/index.htm#top", "Home"},
                                            {"a/b&c.htm", "<script>alert(\"x\")</script> & co"}}));
  const std::string page = ReadFileText(path);
  EXPECT_NE(page.find("href=\"site.example/index.htm#top\">Home</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"a/b&amp;c.htm\""), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // Titles are stored as the pages gave them, mostly UTF-8.
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_FALSE(WriteIndexPage((tree / "no/such/dir/x.htm").c_str(), {}));
}

TEST(Reports, ErrorPageNamesTheAddressEscaped) {
  TempTree tree;
  const std::string path = tree / "gone.htm";
  ASSERT_TRUE(WriteErrorPage(path.c_str(), "http://h/a?x=1&y=\"<b>\""));
  const std::string page = ReadFileText(path);
  const std::string escaped = "http://h/a?x=1&amp;y=&quot;&lt;b&gt;&quot;";
  const auto first = page.find(escaped);
  ASSERT_NE(first, std::string::npos) << page;
  // The address has to appear a second time, so the search goes on one character past the first
  // hit.
  EXPECT_NE(page.find(escaped, first + 1), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// Told by its size first: the size must come out right for any address.
TEST(Reports, AnErrorPageIsKnownAgainAndNoOtherFileIs) {
  TempTree tree;
  // Escaping changes the length, as an ampersand grows from one byte to five, so the expected size
  // cannot follow from the address's own length alone. The last address holds a two-byte UTF-8
  // letter.
  const char* const addresses[] = {"http://h/", "http://h/a?x=1&y=\"<b>\"", "http://h/it's>&<",
                                   "http://h/caf\xc3\xa9"};
  for (const char* address : addresses) {
    const std::string path = tree / "page.htm";
    ASSERT_TRUE(WriteErrorPage(path.c_str(), address));
    const std::int64_t size = static_cast<std::int64_t>(ReadFileText(path).size());
    EXPECT_TRUE(IsErrorPage(path.c_str(), size, address)) << address;
    EXPECT_FALSE(IsErrorPage(path.c_str(), size, "http://h/other")) << address;
    // The argument is read in full before WriteFileText truncates the file. One byte is swapped
    // for another, so the size still fits and the contents must decide.
    WriteFileText(path, ReadFileText(path).replace(0, 1, "x"));
    EXPECT_FALSE(IsErrorPage(path.c_str(), size, address)) << address << ": same size, other bytes";
  }
}

TEST(Reports, EmailListIsSortedOnePerLine) {
  TempTree tree;
  EmailCollector collector(true);
  const char text[] = "write to zed@b.example or Ann@a.example, ann@a.example; again zed@b.example";
  // The length leaves out the terminating zero. The repeated zed address is listed once, while Ann
  // and ann differ in case and both stay, capital first.
  CollectEmails(collector, text, sizeof text - 1);
  const std::string path = tree / "news.txt";
  ASSERT_TRUE(WriteEmailList(path.c_str(), collector));
  EXPECT_EQ(ReadFileText(path), "Ann@a.example\nann@a.example\nzed@b.example\n");
}

TEST(Reports, LogHasFailuresThenBlankLineAndSummary) {
  TempTree tree;
  const std::string path = tree / "news.log";
  {
    CrawlLog log;
    ASSERT_TRUE(log.Open(path.c_str()));
    ASSERT_TRUE(log.IsOpen());
    log.Failed("http://h/missing.htm", "HTTP status 404");
    // Without a reason the parentheses are left out as well.
    log.Failed("http://h/other.htm", "");
    EXPECT_TRUE(log.Finish(61000, 3, 5, 0));
    EXPECT_FALSE(log.IsOpen());
    log.Failed("http://h/late.htm", "after the end");  // ignored once closed
  }
  const std::string text = ReadFileText(path);
  // Searching with rfind from position 0 matches at the start alone, so this pins the first lines
  // and the blank line after them.
  EXPECT_EQ(text.rfind("Failed: http://h/missing.htm (HTTP status 404)\nFailed: http://h/other.htm\n\n", 0),
            0u)
      << text;
  EXPECT_NE(text.find("00:01:01"), std::string::npos);
  EXPECT_NE(text.find("3 of 5"), std::string::npos);
  EXPECT_EQ(text.find("late"), std::string::npos);

  CrawlLog unopened;
  EXPECT_FALSE(unopened.Open((tree / "no/dir/x.log").c_str()));
  EXPECT_FALSE(unopened.IsOpen());
  unopened.Failed("http://h/", "x");  // a crawl without a log runs on
  EXPECT_FALSE(unopened.Finish(0, 0, 0, 0)) << "no log, nothing written";
}

TEST(Reports, SummaryMentionsEmailsOnlyWhenCollecting) {
  char text[kMessageSize];
  // 3723000 ms is 3600 + 120 + 3 seconds, so 01:02:03.
  FormatSummary(text, 3723000, 7, 9, false, 0);
  EXPECT_NE(std::string(text).find("01:02:03"), std::string::npos);
  EXPECT_NE(std::string(text).find("7 of 9"), std::string::npos);
  EXPECT_EQ(std::string(text).find("e-mail"), std::string::npos);
  FormatSummary(text, 0, 0, 0, true, 12);
  EXPECT_NE(std::string(text).find("12 e-mail"), std::string::npos);
}

// The noun follows the count it stands behind: singular for 1 only.
TEST(Reports, SummaryAndLogSayOneAddressInTheSingular) {
  struct Case {
    int succeeded, finished, emails;
    const char* summary;
    const char* logLine;
  };
  const Case cases[] = {
      {1, 1, 1, "Crawl finished in 00:00:00.\n1 of 1 address stored.\n1 e-mail address collected.",
       "Elapsed 00:00:00, 1 of 1 address stored, 1 e-mail address collected\n"},
      {0, 1, 0, "Crawl finished in 00:00:00.\n0 of 1 address stored.\n0 e-mail addresses collected.",
       "Elapsed 00:00:00, 0 of 1 address stored, 0 e-mail addresses collected\n"},
      {1, 2, 2, "Crawl finished in 00:00:00.\n1 of 2 addresses stored.\n2 e-mail addresses collected.",
       "Elapsed 00:00:00, 1 of 2 addresses stored, 2 e-mail addresses collected\n"},
  };
  for (const Case& c : cases) {
    char text[kMessageSize];
    FormatSummary(text, 0, c.succeeded, c.finished, true, c.emails);
    EXPECT_STREQ(text, c.summary);
    TempTree tree;
    const std::string path = tree / "site.log";
    CrawlLog log;
    ASSERT_TRUE(log.Open(path.c_str()));
    EXPECT_TRUE(log.Finish(0, c.succeeded, c.finished, c.emails));
    EXPECT_EQ(ReadFileText(path), std::string("\n") + c.logLine);
  }
}

}  // namespace
}  // namespace qvl
