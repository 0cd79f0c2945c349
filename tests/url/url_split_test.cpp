// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "url/url.h"

namespace qvl {
namespace {

TEST(SplitUrl, TakesAllSixPieces) {
  UrlParts parts;
  // One bit for each piece, in the order of the checks below: scheme 0x01, net location 0x02, path
  // 0x04, parameters 0x08, query 0x10, fragment 0x20.
  EXPECT_EQ(SplitUrl("http://h:8080/a/b.cgi;p?q=1#f", &parts), 0x3F);
  EXPECT_STREQ(parts.scheme, "http");
  EXPECT_STREQ(parts.netLoc, "h:8080");
  EXPECT_STREQ(parts.path, "/a/b.cgi");
  EXPECT_STREQ(parts.params, "p");
  EXPECT_STREQ(parts.query, "q=1");
  EXPECT_STREQ(parts.fragment, "f");
}

TEST(SplitUrl, OddFormsAsWritten) {
  struct Case {
    const char* url;
    // An empty piece sets no bit, so "//#x" gives just 0x20 and "#" gives 0. "//h/x#f:g" gives
    // 0x02 + 0x04 + 0x20 = 0x26.
    UrlPartMask mask;
    const char* scheme;
    const char* netLoc;
    const char* path;
    const char* params;
    const char* query;
    const char* fragment;
  };
  const Case cases[] = {
      // A scheme is a letter, then letters, digits, "+", "-" or ".", up to
      // the first ":"; any other character before it makes a relative link.
      {"www.h:81/a", 0x05, "www.h", "", "81/a", "", "", ""},
      {"svn+ssh://h/r", 0x07, "svn+ssh", "h", "/r", "", "", ""},
      {"a/b?x=1:2", 0x14, "", "", "a/b", "", "x=1:2", ""},
      {"/wiki/File:Foo.htm", 0x04, "", "", "/wiki/File:Foo.htm", "", "", ""},
      {"File:Foo.htm", 0x05, "File", "", "Foo.htm", "", "", ""},
      {"clock.htm?t=12:30", 0x14, "", "", "clock.htm", "", "t=12:30", ""},
      {"1a:b", 0x04, "", "", "1a:b", "", "", ""},
      {"a_b:c", 0x04, "", "", "a_b:c", "", "", ""},
      // Without a path "?" and ";" stay in the net location.
      {"http://h?x;y", 0x03, "http", "h?x;y", "", "", "", ""},
      // The query is taken first: a ";" inside it stays there.
      {"/p?a;b", 0x14, "", "", "/p", "", "a;b", ""},
      {"#only", 0x20, "", "", "", "", "", "only"},
      {"#", 0x00, "", "", "", "", "", ""},
      {"//h/x#f:g", 0x26, "", "h", "/x", "", "", "f:g"},
      {"//#x", 0x20, "", "", "", "", "", "x"},
      {"x:", 0x01, "x", "", "", "", "", ""},
      {":x", 0x04, "", "", ":x", "", "", ""},
      {"", 0x00, "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    EXPECT_EQ(SplitUrl(c.url, &parts), c.mask) << c.url;
    EXPECT_STREQ(parts.scheme, c.scheme) << c.url;
    EXPECT_STREQ(parts.netLoc, c.netLoc) << c.url;
    EXPECT_STREQ(parts.path, c.path) << c.url;
    EXPECT_STREQ(parts.params, c.params) << c.url;
    EXPECT_STREQ(parts.query, c.query) << c.url;
    EXPECT_STREQ(parts.fragment, c.fragment) << c.url;
  }
}

TEST(SplitUrl, CutsEachPieceAtItsCapacity) {
  // A piece that is too long loses its own end and does not spill over: the 600 letters of the
  // host are cut to 499, yet the path still starts at its slash.
  const std::string url = std::string(30, 's') + "://" + std::string(600, 'n') + "/" +
                          std::string(1200, 'p') + ";" + std::string(600, 'a') + "?" +
                          std::string(1600, 'q') + "#" + std::string(150, 'f');
  UrlParts parts;
  EXPECT_EQ(SplitUrl(url.c_str(), &parts), 0x3F);
  EXPECT_EQ(std::string(parts.scheme), std::string(19, 's'));
  EXPECT_EQ(std::string(parts.netLoc), std::string(499, 'n'));
  EXPECT_EQ(std::string(parts.path), "/" + std::string(998, 'p'));
  EXPECT_EQ(std::string(parts.params), std::string(499, 'a'));
  EXPECT_EQ(std::string(parts.query), std::string(1499, 'q'));
  EXPECT_EQ(std::string(parts.fragment), std::string(99, 'f'));
}

TEST(SplitUrl, GivesOnePieceOrOnlyTheMask) {
  EXPECT_EQ(SplitUrl("http://h/x?q", nullptr), 0x17);
  EXPECT_EQ(UrlPieceOf("http://h/x?q", UrlPiece::Path), "/x");
  EXPECT_EQ(UrlPieceOf("http://h/x?q", UrlPiece::Fragment), "");
  // Cut as the piece's buffer in UrlParts cuts it.
  EXPECT_EQ(UrlPieceOf(("http://h/#" + std::string(150, 'f')).c_str(), UrlPiece::Fragment),
            std::string(kFragmentSize - 1, 'f'));
  EXPECT_EQ(SplitUrl("#f", nullptr), 0x20);
}

TEST(ComposeUrl, JoinsPiecesWithTheirSeparators) {
  char out[kUrlSize];
  // "a" has no leading slash, so one is put between host and path.
  ComposeUrl(out, "http", "h", "a", "p", "q", "f");
  EXPECT_STREQ(out, "http://h/a;p?q#f");
  // A scheme brings "://" along even without a net location.
  ComposeUrl(out, "mailto", nullptr, "x", nullptr, nullptr, nullptr);
  EXPECT_STREQ(out, "mailto://x");
  // Empty parameters count like null ones and leave no ";".
  ComposeUrl(out, nullptr, nullptr, "rel", "", "q", nullptr);
  EXPECT_STREQ(out, "rel?q");
  ComposeUrl(out, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(out, "");
}

TEST(ComposeUrl, LeavesOutWholePiecesBeyond1997Characters) {
  char out[kUrlSize];
  const std::string host(499, 'h');
  const std::string path(999, 'p');
  const std::string query(1499, 'q');
  // 7 + 499 + 1 + 999 = 1506; the query does not fit, the short fragment does.
  ComposeUrl(out, "http", host.c_str(), path.c_str(), nullptr, query.c_str(), "f");
  // The "?" stays without its query, because the separator is added apart from the piece that
  // follows it.
  EXPECT_EQ(std::string(out), "http://" + host + "/" + path + "?#f");
  // Exactly 1997 characters still fit.
  const std::string rest(1997 - 1507, 'r');
  // 1506 and the "?" make 1507, so 490 characters of query reach the limit.
  ComposeUrl(out, "http", host.c_str(), path.c_str(), nullptr, rest.c_str(), nullptr);
  EXPECT_EQ(std::string(out).size(), 1997u);
}

TEST(UrlKey, DropsFragmentAndRootSlash) {
  struct Case {
    const char* url;
    const char* key;
  };
  // The slash goes only if it is the whole path: "/?q" loses it, "/a/" keeps it. The fragment
  // starts at the first "#", so "#a#b" goes as one.
  const Case cases[] = {
      {"http://h/#x", "http://h"},
      {"http://h", "http://h"},
      {"http://h/?q", "http://h?q"},
      {"http://h/a/", "http://h/a/"},
      {"/", "/"},  // no net location: nothing dropped
      {"http://h/p#a#b", "http://h/p"},
  };
  for (const Case& c : cases) {
    char key[kUrlSize];
    UrlKey(key, c.url);
    EXPECT_STREQ(key, c.key) << c.url;
  }
  char url[kUrlSize] = "http://h/";
  // Works in place and reports whether a slash was removed, so the second call returns false.
  EXPECT_TRUE(DropRootSlash(url));
  EXPECT_STREQ(url, "http://h");
  EXPECT_FALSE(DropRootSlash(url));
}

TEST(FindInRange, FindsOnlyWholeOccurrencesInsideTheRange) {
  // Both ends of the range are included, and the result counts from the start of the text: the
  // match between 2 and 5 is at 4.
  EXPECT_EQ(FindInRange("abcabc", 0, 5, "bc"), 1);
  EXPECT_EQ(FindInRange("abcabc", 2, 5, "bc"), 4);
  EXPECT_EQ(FindInRange("abcabc", 0, 1, "bc"), -1);  // would end past the range
  EXPECT_EQ(FindInRange("abcabc", 3, 2, "a"), -1);   // empty range
  EXPECT_EQ(FindInRange("abc", 0, 2, "B"), -1);      // case counts
  EXPECT_EQ(FindInRange("ab", 0, 50, "x"), -1);      // range past the end of the text
  EXPECT_EQ(FindInRange("ab", 0, 50, "b"), 1);
  EXPECT_EQ(FindInRange("ab", 5, 50, "x"), -1);   // range starts past the end
  EXPECT_EQ(FindInRange("ab", 1, 50, "bc"), -1);  // pattern runs past the end
  EXPECT_EQ(FindFragment("a#b#c"), 1);
  EXPECT_EQ(FindFragment("abc"), -1);
}

}  // namespace
}  // namespace qvl
