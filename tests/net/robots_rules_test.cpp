// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/robots_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

// The example file of the robots exclusion standard, with groups for
// several crawlers and one for all.
constexpr const char kExample[] =
    "User-Agent: *\n"
    "Disallow: *.gif$\n"
    "Disallow: /example/\n"
    "Allow: /publications/\n"
    "\n"
    "User-Agent: foobot\n"
    "Disallow:/\n"
    "Allow:/example/page.html\n"
    "Allow:/example/allowed.gif\n"
    "\n"
    "User-Agent: barbot\n"
    "User-Agent: bazbot\n"
    "Disallow: /example/page.html\n"
    "\n"
    "User-Agent: quxbot\n"
    "\n"
    "EOF\n";

TEST(RobotsRules, TheStandardsExampleGroupsAndLongestMatch) {
  struct Case {
    const char* agent;
    const char* path;
    bool allowed;
  } cases[] = {
      // The "*" group: patterns, the end anchor, a directory.
      {"VixQuorvalen", "/", true},
      {"VixQuorvalen", "/picture.gif", false},
      {"VixQuorvalen", "/picture.gif?x", true},  // "$" anchors at the very end
      {"VixQuorvalen", "/example/", false},
      {"VixQuorvalen", "/example/page.html", false},
      {"VixQuorvalen", "/publications/", true},
      {"VixQuorvalen", "/publications/a.gif", true},  // the longer Allow wins over "*.gif$"
      // foobot's own group: everything but two pages.
      {"foobot", "/", false},
      {"foobot", "/example/page.html", true},
      {"foobot", "/example/allowed.gif", true},
      {"foobot", "/example/other.gif", false},
      {"FooBot", "/example/page.html", true},  // agents match without letter case
      // Two agents share one group.
      {"barbot", "/example/page.html", false},
      {"bazbot", "/example/page.html", false},
      {"bazbot", "/example/other.html", true},
      {"bazbot", "/picture.gif", true},  // a matching group replaces "*" entirely
      // A group without rules allows everything.
      {"quxbot", "/example/", true},
      // robots.txt itself is always allowed.
      {"foobot", "/robots.txt", true},
  };
  for (const Case& c : cases) {
    const RobotsRules rules = RobotsRules::Parse(kExample, c.agent);
    EXPECT_EQ(rules.Allows(c.path), c.allowed) << c.agent << " " << c.path;
  }
}

TEST(RobotsRules, PatternsCommentsAndPrecedence) {
  struct Case {
    const char* file;
    const char* path;
    bool allowed;
  } cases[] = {
      // Longest match, and Allow over an equally long Disallow.
      {"user-agent: *\nallow: /example/page/\ndisallow: /example/page/disallowed.gif\n",
       "/example/page/disallowed.gif", false},
      {"user-agent: *\nallow: /example/page/\ndisallow: /example/page/disallowed.gif\n",
       "/example/page/ok.gif", true},
      {"user-agent: *\ndisallow: /a\nallow: /a\n", "/a", true},
      // "*" in the middle, "$" at the end, "$" elsewhere a plain character.
      {"user-agent: *\ndisallow: /this/*/exactly\n", "/this/is/exactly/so", false},
      {"user-agent: *\ndisallow: /this/*/exactly\n", "/this/exactly", true},
      {"user-agent: *\ndisallow: /this/path/exactly$\n", "/this/path/exactly", false},
      {"user-agent: *\ndisallow: /this/path/exactly$\n", "/this/path/exactly/more", true},
      {"user-agent: *\ndisallow: /a$b\n", "/a$b", false},
      {"user-agent: *\ndisallow: /a$b\n", "/a", true},
      // Comments on a line of their own and behind a rule.
      {"# comment\nuser-agent: * # everyone\ndisallow: /private # no\n", "/private/x", false},
      // An empty Disallow forbids nothing; lines before any group count for none.
      {"disallow: /\nuser-agent: *\ndisallow:\n", "/anything", true},
      // Our product token with a version after it, CRLF lines, a byte order mark.
      {"\xEF\xBB\xBFUser-agent: VixQuorvalen/1.0\r\nDisallow: /\r\n", "/x", false},
      // Other lines neither end a group nor belong to one.
      {"user-agent: *\nsitemap: /s.xml\ndisallow: /x\n", "/x", false},
      // Groups for the same agent are combined.
      {"user-agent: vixquorvalen\ndisallow: /a\n\nuser-agent: VixQuorvalen\ndisallow: /b\n", "/b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RobotsRules::Parse(c.file).Allows(c.path), c.allowed) << c.file << " -> " << c.path;
  }
}

TEST(RobotsRules, PercentEncodingComparesAsTheStandardSays) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"/foo/bar?baz=quz", "/foo/bar?baz=quz", true},
      {"/foo/bar?baz=https://foo.bar", "/foo/bar?baz=https%3A%2F%2Ffoo.bar", true},
      {"/foo/bar/\xE3\x83\x84", "/foo/bar/%E3%83%84", true},
      {"/foo/bar/%E3%83%84", "/foo/bar/%E3%83%84", true},
      {"/foo/bar/%62%61%7A", "/foo/bar/baz", true},
      {"/foo/bar/%e3%83%84", "/foo/bar/%E3%83%84", true},  // escapes in either case
      {"/a%2A", "/ab", false},                             // an escaped "*" is no wildcard
      {"/a%2A", "/a*", true},
      {"/a%24", "/a$", true},
  };
  for (const Case& c : cases) {
    const RobotsRules rules = RobotsRules::Parse(std::string("user-agent: *\ndisallow: ") + c.pattern + "\n");
    EXPECT_EQ(!rules.Allows(c.path), c.matches) << c.pattern << " vs " << c.path;
  }
}

TEST(RobotsRules, CrawlDelayFailuresAndTheSizeLimit) {
  EXPECT_EQ(RobotsRules::Parse("user-agent: *\ncrawl-delay: 1.5\n").CrawlDelayMs(), 1500u);
  EXPECT_EQ(RobotsRules::Parse("user-agent: *\ncrawl-delay: 600\n").CrawlDelayMs(), kMaxCrawlDelayMs);
  EXPECT_EQ(RobotsRules::Parse("user-agent: *\ncrawl-delay: soon\n").CrawlDelayMs(), 0u);
  EXPECT_EQ(RobotsRules::Parse("user-agent: other\ncrawl-delay: 5\n").CrawlDelayMs(), 0u);
  EXPECT_TRUE(RobotsRules::AllowAll().Allows("/x"));
  EXPECT_FALSE(RobotsRules::DisallowAll().Allows("/x"));
  EXPECT_TRUE(RobotsRules::DisallowAll().Allows("/robots.txt"));
  // Rules past 500 KiB are not read.
  const std::string padding(kRobotsMaxBytes, '#');
  const std::string late = "user-agent: *\n" + padding + "\ndisallow: /\n";
  EXPECT_TRUE(RobotsRules::Parse(late).Allows("/x"));
  const std::string early = "user-agent: *\ndisallow: /\n" + padding;
  EXPECT_FALSE(RobotsRules::Parse(early).Allows("/x"));
  // Many wildcards against a long address stay cheap and correct.
  const std::string stars = "user-agent: *\ndisallow: /" + std::string(200, '*') + "z$\n";
  EXPECT_TRUE(RobotsRules::Parse(stars).Allows("/" + std::string(5000, 'a')));
}

}  // namespace
}  // namespace qvl
