// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "url/url.h"

namespace qvl {
namespace {

TEST(SplitWebAddress, AcceptsOnlyHttpHttpsAndWwwPrefixes) {
  struct Case {
    const char* url;
    bool accepted;
    const char* host;
    const char* path;
    const char* query;
  };
  const Case cases[] = {
      {"http://", false, "", "", ""},  // too short
      {"http://h", true, "h", "", ""},
      {"HtTp://h:81/a/b.htm?x#y", true, "h:81", "/a/b.htm", "x#y"},
      {"www.a", true, "www.a", "", ""},
      {"www.", false, "", "", ""},
      {"WWW.H/x?y", true, "WWW.H", "/x", "y"},
      {"http://h/a;p?q;r", true, "h", "/a;p", "q;r"},
      {"http://h?x", true, "h?x", "", ""},
      {"https://h/", true, "h", "/", ""},
      {"HTTPS://h:8443/a?b", true, "h:8443", "/a", "b"},
      {"https://", false, "", "", ""},
      {"httpsx://h/", false, "", "", ""},
      {"http://[::1]:81/a", true, "[::1]:81", "/a", ""},
      {"ftp://h/", false, "", "", ""},
      {"http:///x", true, "", "/x", ""},
  };
  for (const Case& c : cases) {
    // The old content shows that a rejected address empties the three buffers too.
    char host[kHostSize] = "stale";
    char path[kWebPathSize] = "stale";
    char query[kWebQuerySize] = "stale";
    EXPECT_EQ(SplitWebAddress(c.url, host, path, query), c.accepted) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
    EXPECT_STREQ(query, c.query) << c.url;
  }
  EXPECT_TRUE(IsWebAddress("www.a"));
  // Splitting accepts this address with an empty host; this test does not.
  EXPECT_FALSE(IsWebAddress("http:///x"));
  EXPECT_FALSE(IsWebAddress("mailto:a@b"));
}

TEST(SplitWebAddress, CutsPiecesAtTheirCapacity) {
  const std::string url =
      "http://" + std::string(150, 'h') + "/" + std::string(1200, 'p') + "?" + std::string(1200, 'q');
  char host[kHostSize];
  char path[kWebPathSize];
  char query[kWebQuerySize];
  ASSERT_TRUE(SplitWebAddress(url.c_str(), host, path, query));
  EXPECT_EQ(std::string(host), std::string(99, 'h'));
  EXPECT_EQ(std::string(path), "/" + std::string(998, 'p'));
  EXPECT_EQ(std::string(query), std::string(999, 'q'));
  char target[kRequestTargetSize];
  // A null host is allowed. "/", 1200, "?" and 1200 make 2402 characters, cut to 1999 for the
  // target.
  ASSERT_TRUE(SplitRequestTarget(url.c_str(), nullptr, target));
  EXPECT_EQ(std::strlen(target), 1999u);
}

TEST(SplitRequestTarget, TakesEverythingFromTheFirstSlash) {
  char host[kHostSize];
  char target[kRequestTargetSize];
  EXPECT_TRUE(SplitRequestTarget("http://h:8/a;b?c#d", host, target));
  EXPECT_STREQ(host, "h:8");
  EXPECT_STREQ(target, "/a;b?c#d");
  EXPECT_TRUE(SplitRequestTarget("www.h", host, target));
  EXPECT_STREQ(host, "www.h");
  EXPECT_STREQ(target, "");
  EXPECT_FALSE(SplitRequestTarget("h/x", host, target));
  EXPECT_STREQ(host, "");
}

TEST(SplitHostPort, ReadsPortDigitsAfterTheColon) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"h", "h", -1},
      {"h:", "h", -1},
      {"h:8080", "h", 8080},
      {"h:8080x", "h", 8080},
      {"h:x", "h", 0},
      {"h: 81", "h", 81},
      {"h:1234567890123", "h", 123456789},  // at most nine characters are read
      {":80", "", 80},
      // An IPv6 literal keeps its brackets, and its colons are no port.
      {"[::1]", "[::1]", -1},
      {"[::1]:8080", "[::1]", 8080},
      {"[fe80::1%25eth0]:1", "[fe80::1%25eth0]", 1},
      {"[::1", "[", 0},  // unclosed: the first colon ends the host, as before
  };
  for (const Case& c : cases) {
    char host[kHostNameSize];
    int port = 7;
    EXPECT_TRUE(SplitHostPort(c.text, host, &port));
    EXPECT_STREQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  const std::string longHost = std::string(120, 'h') + ":1";
  char host[kHostNameSize];
  // Dropped: always true.
  (void)SplitHostPort(longHost.c_str(), host, nullptr);
  EXPECT_EQ(std::string(host), std::string(94, 'h'));
}

TEST(WebHostAndPort, TakesTheSchemesOwnPortWhenNoneIsNamed) {
  struct Case {
    const char* url;
    const char* host;
    int port;
  };
  // https, in either case, brings 443; the others listed fall back to 80. A written port wins over
  // both.
  const Case cases[] = {
      {"http://h/x", "h", 80},           {"https://h/x", "h", 443}, {"HTTPS://h", "h", 443},
      {"https://h:8443/", "h", 8443},    {"www.h/x", "www.h", 80},  {"https://[::1]/", "[::1]", 443},
      {"http://[::1]:81/", "[::1]", 81},
  };
  for (const Case& c : cases) {
    char host[kHostNameSize];
    int port = 0;
    WebHostAndPort(c.url, host, &port);
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
}

TEST(EnsureHttpPrefix, GivesOneLowerCasePrefix) {
  struct Case {
    const char* url;
    const char* out;
    // The input can change as well: an upper-case scheme is lowered in it, but a missing prefix is
    // added only to the output.
    const char* urlAfter;
  };
  const Case cases[] = {
      {"HTTP://a", "http://a", "http://a"},     {"www.a", "http://www.a", "www.a"},
      {"http://a", "http://a", "http://a"},     {"a", "http://a", "a"},
      {"HTTP://", "http://HTTP://", "HTTP://"},  // not longer than the prefix
      {"HTTPS://a", "https://a", "https://a"},  {"https://a", "https://a", "https://a"},
  };
  for (const Case& c : cases) {
    char url[64];
    std::strcpy(url, c.url);
    char out[kUrlSize];
    EnsureHttpPrefix(out, sizeof out, url);
    EXPECT_STREQ(out, c.out) << c.url;
    EXPECT_STREQ(url, c.urlAfter) << c.url;
  }
  char same[16] = "0123456789";
  // 7 + 10 characters and a terminator need 18 bytes; 16 hold the prefix and 8 digits. The digits
  // must move up before the prefix overwrites them.
  EnsureHttpPrefix(same, sizeof same, same);  // in place, cut to fit
  EXPECT_STREQ(same, "http://01234567");
}

TEST(ExpandWwwAddress, PrefixesExactWwwOnlyAndStaysInItsBuffer) {
  char url[32] = "www.h/x";
  ExpandWwwAddress(url, sizeof url);
  EXPECT_STREQ(url, "http://www.h/x");
  char upper[32] = "WWW.h";
  ExpandWwwAddress(upper, sizeof upper);
  EXPECT_STREQ(upper, "WWW.h");
  // A value that nearly fills its buffer is cut, never written past the end.
  char full[12] = "www.abcdefg";
  ExpandWwwAddress(full, sizeof full);
  EXPECT_STREQ(full, "http://www.");
}

TEST(CopyUrlRun, StopsAtNonAddressCharactersAndTrimsTheEnd) {
  struct Case {
    const char* text;
    std::size_t capacity;
    // How many characters may be looked at. With 3, "a/.c" is read as "a/." and the dot is then
    // trimmed.
    std::size_t left;
    const char* run;
  };
  const Case cases[] = {
      {"http://h/a.htm. Next", 500, 100, "http://h/a.htm"},
      {"http://h/x) and", 500, 100, "http://h/x"},
      {"http://h/~u/#top", 500, 100, "http://h/~u/"},
      {"www.h/a b", 500, 100, "www.h/a"},
      {"http://h/it's\"", 500, 100, "http://h/it's"},
      {"a/.c", 500, 3, "a/"},      // only three characters looked at
      {"abcdef", 4, 100, "abcd"},  // capacity
      {"...,,!", 500, 100, ""},    // nothing may end a run
      {"x<y", 500, 100, "x"},
  };
  for (const Case& c : cases) {
    // The capacity does not count the terminator, so 500 needs 501 bytes.
    char out[501];
    const std::size_t length = CopyUrlRun(out, c.capacity, c.text, c.left);
    EXPECT_STREQ(out, c.run) << c.text;
    EXPECT_EQ(length, std::strlen(c.run)) << c.text;
  }
}

}  // namespace
}  // namespace qvl
