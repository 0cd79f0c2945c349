// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/cookie_jar.h"

#include <gtest/gtest.h>

#include <string>

#include "net/cookie_file.h"

namespace qvl {
namespace {

constexpr std::int64_t kNow = 1700000000;  // 2023-11-14

TEST(CookieJar, SetCookieVerdicts) {
  struct Case {
    const char* from;
    const char* setCookie;
    CookieVerdict verdict;
  } cases[] = {
      {"http://www.example.com/", "a=1", CookieVerdict::Stored},
      {"http://www.example.com/", "a=1; Domain=example.com", CookieVerdict::Stored},
      {"http://www.example.com/", "a=1; Domain=.example.com", CookieVerdict::Stored},
      {"http://www.example.com/", "a=1; Domain=other.com", CookieVerdict::ForeignDomain},
      {"http://www.example.com/", "a=1; Domain=ample.com", CookieVerdict::ForeignDomain},
      // Public suffixes, by the system's list.
      {"http://www.example.com/", "a=1; Domain=com", CookieVerdict::PublicSuffix},
      {"http://www.example.co.uk/", "a=1; Domain=co.uk", CookieVerdict::PublicSuffix},
      {"http://www.example.co.uk/", "a=1; Domain=example.co.uk", CookieVerdict::Stored},
      // A host may name itself, also when it is a suffix: the cookie stays its own.
      {"http://co.uk/", "a=1; Domain=co.uk", CookieVerdict::Stored},
      {"http://127.0.0.1/", "a=1; Domain=0.0.1", CookieVerdict::ForeignDomain},
      {"http://www.example.com/", "novalue", CookieVerdict::Malformed},
      {"http://www.example.com/", "=x", CookieVerdict::Malformed},
      {"http://www.example.com/", "a=b\x01", CookieVerdict::Malformed},
      {"http://www.example.com/", "a=1; Secure", CookieVerdict::SecureOverHttp},
      {"https://www.example.com/", "a=1; Secure", CookieVerdict::Stored},
      {"http://www.example.com/", "a=1; Max-Age=0", CookieVerdict::Deleted},
      {"http://www.example.com/", "a=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT", CookieVerdict::Deleted},
  };
  for (const Case& c : cases) {
    CookieJar jar;
    EXPECT_EQ(jar.Take(c.from, c.setCookie, kNow), c.verdict) << c.from << " " << c.setCookie;
  }
  CookieJar jar;
  EXPECT_EQ(jar.Take("http://a.example/", "a=" + std::string(kMaxCookieBytes, 'x'), kNow),
            CookieVerdict::TooLarge);
}

TEST(CookieJar, WhatEachRequestSends) {
  CookieJar jar;
  const char* site = "http://www.example.com/shop/cart.html";
  ASSERT_EQ(jar.Take(site, "host=1", kNow), CookieVerdict::Stored);  // host-only, path /shop
  ASSERT_EQ(jar.Take(site, "wide=2; Domain=example.com; Path=/", kNow), CookieVerdict::Stored);
  ASSERT_EQ(jar.Take("https://www.example.com/", "safe=3; Secure; Path=/", kNow), CookieVerdict::Stored);
  ASSERT_EQ(jar.Take(site, "deep=4; Path=/shop/cart", kNow), CookieVerdict::Stored);
  ASSERT_EQ(jar.Take(site, "soon=5; Path=/; Max-Age=60", kNow), CookieVerdict::Stored);
  ASSERT_EQ(jar.Take(site, "later=6; Path=/; Expires=Wed, 09 Jun 2100 10:18:14 GMT", kNow),
            CookieVerdict::Stored);
  struct Case {
    const char* url;
    std::int64_t now;
    const char* sent;
    // What a browser is given for the host, on whatever path (in the order kept).
    const char* forHost;
  } cases[] = {
      // Longer paths first; Secure only over https.
      {"http://www.example.com/shop/cart/1", kNow, "deep=4; host=1; wide=2; soon=5; later=6",
       "host wide deep soon later"},
      {"https://www.example.com/shop/x", kNow, "host=1; wide=2; safe=3; soon=5; later=6",
       "host wide safe deep soon later"},
      // A path matches only at a "/".
      {"http://www.example.com/shopping", kNow, "wide=2; soon=5; later=6", "host wide deep soon later"},
      // The domain cookie reaches other hosts of the domain, the host-only ones do not.
      {"http://img.example.com/shop/", kNow, "wide=2", "wide"},
      {"http://example.com/", kNow, "wide=2", "wide"},
      {"http://badexample.com/", kNow, "", ""},
      {"http://other.org/", kNow, "", ""},
      // Max-Age runs out, Expires in the future stays.
      {"http://www.example.com/", kNow + 61, "wide=2; later=6", "host wide deep later"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jar.HeaderFor(c.url, c.now), c.sent) << c.url;
    std::string names;
    for (const Cookie& cookie : jar.ForHost(c.url, c.now)) names += (names.empty() ? "" : " ") + cookie.name;
    EXPECT_EQ(names, c.forHost) << c.url;
  }
  // Setting a cookie again replaces it; an expiry in the past deletes it.
  ASSERT_EQ(jar.Take(site, "wide=7; Domain=example.com; Path=/", kNow), CookieVerdict::Stored);
  ASSERT_EQ(jar.Take(site, "later=0; Path=/; Max-Age=-1", kNow), CookieVerdict::Deleted);
  EXPECT_EQ(jar.HeaderFor("http://example.com/", kNow), "wide=7");
}

TEST(CookieJar, LimitsPerDomainAndEveryLineOfAHeader) {
  CookieJar jar;
  for (std::size_t i = 0; i < kMaxCookiesPerDomain + 5; ++i) {
    ASSERT_EQ(jar.Take("http://a.example/", "c" + std::to_string(i) + "=v", kNow), CookieVerdict::Stored);
  }
  EXPECT_EQ(jar.Cookies().size(), kMaxCookiesPerDomain);
  // The oldest went first.
  EXPECT_EQ(jar.HeaderFor("http://a.example/", kNow).find("c0="), std::string::npos);
  CookieJar other;
  other.TakeFromHeader(
      "http://b.example/",
      "HTTP/1.1 302 Found\r\nSet-Cookie: one=1\r\nLocation: /x\r\nset-cookie: two=2; Path=/\r\n\r\n", kNow);
  EXPECT_EQ(other.HeaderFor("http://b.example/", kNow), "one=1; two=2");
}

TEST(CookieJar, CookieDates) {
  struct Case {
    const char* text;
    std::int64_t seconds;  // -1: no date
  } cases[] = {
      {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
      {"Wednesday, 09-Jun-21 10:18:14 GMT", 1623233894},
      {"Jun 9 10:18:14 2021", 1623233894},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"09 Jun 2021", -1},                    // no time
      {"Wed, 32 Jun 2021 10:18:14 GMT", -1},  // no such day
      {"Wed, 09 Jun 1600 10:18:14 GMT", -1},  // before 1601
      {"", -1},
  };
  for (const Case& c : cases) {
    std::int64_t seconds = -1;
    const bool read = ParseCookieDate(c.text, &seconds);
    EXPECT_EQ(read ? seconds : -1, c.seconds) << c.text;
  }
}

TEST(CookieFile, ReadsWhatBrowsersExportAndWritesItBack) {
  const std::string text =
      "# Netscape HTTP Cookie File\n"
      ".example.com\tTRUE\t/\tFALSE\t4102444800\twide\t1\n"
      "www.example.com\tFALSE\t/app\tTRUE\t0\tsession\t2\n"
      "#HttpOnly_www.example.com\tFALSE\t/\tFALSE\t4102444800\thidden\t3\n"
      "old.example.com\tFALSE\t/\tFALSE\t1000\texpired\t4\n"
      "broken line without tabs\n"
      "com\tTRUE\t/\tFALSE\t4102444800\tsuffix\t5\r\n";
  CookieJar jar;
  EXPECT_EQ(AddCookiesText(jar, text, kNow), 4);
  EXPECT_EQ(jar.HeaderFor("https://www.example.com/app/x", kNow), "session=2; wide=1; hidden=3");
  EXPECT_EQ(jar.HeaderFor("http://img.example.com/", kNow), "wide=1");
  // A public suffix from a file stays with that host alone.
  EXPECT_EQ(jar.HeaderFor("http://shop.com/", kNow), "");
  CookieJar again;
  EXPECT_EQ(AddCookiesText(again, CookiesText(jar), kNow), 4);
  EXPECT_EQ(again.HeaderFor("https://www.example.com/app/x", kNow), "session=2; wide=1; hidden=3");
}

}  // namespace
}  // namespace qvl
