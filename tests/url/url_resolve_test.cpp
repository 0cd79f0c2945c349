// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "url/url.h"

namespace qvl {
namespace {

std::string Resolve(const char* link, const char* base) {
  char out[kUrlSize];
  ResolveUrl(out, link, base);
  return out;
}

TEST(ResolveUrl, ResolvesLinksAgainstBases) {
  struct Case {
    const char* link;
    const char* base;
    const char* expected;
  };
  const Case cases[] = {
      {"a.htm", "http://h", "http://h/a.htm"},
      {"a.htm", "http://h/d/p.htm", "http://h/d/a.htm"},
      {"../x.htm", "http://h/a/b/c.htm", "http://h/a/x.htm"},
      {"../../../x", "http://h/a/b.htm", "http://h/x"},
      {"", "http://h/a/./b/../c", "http://h/a/b/c"},
      {"#top", "http://h/p.htm?q", "http://h/p.htm?q#top"},
      {"?y", "http://h/p.htm?x", "http://h/p.htm?y"},
      {";t", "http://h/p;s?x", "http://h/p;t"},
      {"//other/x", "http://h/a", "http://other/x"},
      {"/x", "http://h/a/b", "http://h/x"},
      {"./", "http://h/a/b.htm", "http://h/a/"},
      {"..", "http://h/a/b.htm", "http://h/"},
      {"HTTP://Other/a/./b", "http://h/", "HTTP://Other/a/b"},
      {"http://h/a/b/../c", "http://x/", "http://h/a/b/c"},
      {"mailto:x", "http://h/", "mailto://x"},
      // The base fragment is never inherited; the base parameters are.
      {"", "http://h/p#f", "http://h/p#f"},
      {"?y", "http://h/p;s?x#f", "http://h/p;s?y"},
      {"#f", "http://h/p;s", "http://h/p;s#f"},
      // Relative links keep the base directory even without a base path.
      {"b/./c/../d.htm", "http://h/a/", "http://h/a/b/d.htm"},
      {"a//../b", "http://h/", "http://h/a/b"},
      {"x", "", "x"},
      // A ":" after a "/" or a "?" is no scheme's end.
      {"/wiki/File:Foo.htm", "http://h/wiki/Main.htm", "http://h/wiki/File:Foo.htm"},
      {"clock.htm?t=12:30", "http://h/d/p.htm", "http://h/d/clock.htm?t=12:30"},
      {"sub/a:b.htm", "http://h/d/p.htm", "http://h/d/sub/a:b.htm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.link, c.base), c.expected) << c.link << " against " << c.base;
    EXPECT_EQ(ResolveUrlText(c.link, c.base), c.expected) << "as text: " << c.link << " against " << c.base;
  }
}

// Links far beyond the buffers resolve whole, every step as for short ones.
TEST(ResolveUrlText, KeepsLongLinksWhole) {
  const std::string deep(3000, 'a');
  const std::string query(10000, 'q');
  const struct Case {
    std::string link;
    std::string base;
    std::string expected;
  } cases[] = {
      {"d/" + deep + ".png", "http://h/x/p.htm", "http://h/x/d/" + deep + ".png"},
      {"../" + deep + "/./b/../c.png", "http://h/x/y/p.htm", "http://h/x/" + deep + "/c.png"},
      {"/i.png?" + query, "http://h/x/p.htm", "http://h/i.png?" + query},
      {"?" + query + "#f", "http://h/x/p.htm?old", "http://h/x/p.htm?" + query + "#f"},
      {"c.png", "http://h/" + deep + "/p.htm", "http://h/" + deep + "/c.png"},
      {"http://other/" + deep + "/../z", "http://h/", "http://other/" + deep + "/z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveUrlText(c.link.c_str(), c.base.c_str()), c.expected) << c.link.substr(0, 40);
    EXPECT_FALSE(FitsUrlBuffers(c.expected.c_str())) << c.link.substr(0, 40);
  }
  EXPECT_TRUE(FitsUrlBuffers("http://h/x/p.htm?q=1"));
}

TEST(ResolveUrl, OutputMayBeTheBaseBuffer) {
  char buffer[kUrlSize] = "http://h/a/b.htm";
  // The resolver must take what it needs from the base before it writes, as both are the same
  // array here.
  ResolveUrl(buffer, "../c.htm", buffer);
  EXPECT_STREQ(buffer, "http://h/c.htm");
}

TEST(ResolveUrl, OverlongRelativePathIsLeftOutWhole) {
  // The merged path must stay below 999 characters: "/d/" and 996 more do not.
  const std::string tooLong(996, 'x');
  // Only the link is left out; the base directory stays.
  EXPECT_EQ(Resolve(tooLong.c_str(), "http://h/d/p.htm"), "http://h/d/");
  // 3 characters for "/d/" and 995 more make 998, the longest merged path that is accepted.
  const std::string fits(995, 'x');
  EXPECT_EQ(Resolve(fits.c_str(), "http://h/d/p.htm"), "http://h/d/" + fits);
}

TEST(ResolveUrl, PieceBeyondTheAddressCapacityIsLeftOutWhole) {
  const std::string base = "http://" + std::string(400, 'h') + "/" + std::string(990, 'p');
  const std::string link = "?" + std::string(1400, 'q');
  // 1399 characters plus the query would pass 1997, so the query goes; the
  // lone "?" left behind vanishes when the result is split and joined again.
  EXPECT_EQ(Resolve(link.c_str(), base.c_str()), base);
  // Base 1398, "?" 1 and query 598 make exactly 1997, so nothing is left out.
  const std::string shortLink = "?" + std::string(598, 'q');
  EXPECT_EQ(Resolve(shortLink.c_str(), base.c_str()), base + shortLink);
}

TEST(ResolveUrl, AbsoluteLinkIsCutAtTheAddressCapacity) {
  const std::string link = "http://h/" + std::string(3000, 'p');
  const std::string result = Resolve(link.c_str(), "http://b/");
  // The path piece keeps 999 characters.
  EXPECT_EQ(result, "http://h/" + std::string(998, 'p'));
}

std::string Clean(void (*pass)(char*), const char* path) {
  // The passes edit in place, so the text is copied from the literal into a writable array.
  char buffer[kUrlPathSize];
  std::snprintf(buffer, sizeof buffer, "%s", path);
  pass(buffer);
  return buffer;
}

// The wrappers give the passes the one signature that the table's function pointer takes.
void SingleDots(char* path) { RemoveSingleDotSegments(path); }
// The passes' "something changed" flags are checked by the expected texts.
void OneDotDotPass(char* path) { static_cast<void>(RemoveDotDotSegments(path)); }
void OneSequencePass(char* path) { static_cast<void>(RemoveDotSequences(path)); }

TEST(RemoveDotSegments, EachPassAsDefined) {
  struct Case {
    void (*pass)(char*);
    const char* path;
    const char* expected;
  };
  // The segment passes act on whole segments, so "/a/..b" stays. The sequence pass acts on plain
  // text and takes "./" out of "/ab./x". With RemoveDotSegments, "/a/./b/../../c/." loses its
  // single dots, giving "/a/b/../../c/", and then the two ".." undo b and a, leaving "/c/".
  const Case cases[] = {
      {SingleDots, "a/./b", "a/b"},
      {SingleDots, "a/.", "a/"},
      {SingleDots, "./a", "a"},
      {SingleDots, "././a/./.", "a/"},
      {SingleDots, "..", ".."},
      {SingleDots, "a./.b/.", "a./.b/"},
      {OneDotDotPass, "/a/b/../c", "/a/c"},
      {OneDotDotPass, "/a/..", "/"},
      {OneDotDotPass, "a/../b", "b"},
      {OneDotDotPass, "../b", "../b"},
      {OneDotDotPass, "a//../b", "a/b"},
      {OneDotDotPass, "/a/..b", "/a/..b"},
      {OneDotDotPass, "/a/b/../../c", "/a/../c"},  // one level per pass
      {OneDotDotPass, "/../x", "/../x"},           // the root is no segment
      {OneSequencePass, "/../../x", "/x"},
      {OneSequencePass, "/ab./x", "/abx"},
      {OneSequencePass, "/b../c", "/bc"},
      {OneSequencePass, "....//", "."},
      {RemoveDotSegments, "/a/b/c/../../../../x", "/x"},
      {RemoveDotSegments, "/a/./b/../../c/.", "/c/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(c.pass, c.path), c.expected) << c.path;
  }
  char repeated[] = "....//";
  EXPECT_TRUE(RemoveDotSequences(repeated));
  // The first call left ".", which holds no sequence, so there is nothing more to change.
  EXPECT_FALSE(RemoveDotSequences(repeated));
  char clean[] = "/a/b";
  EXPECT_FALSE(RemoveDotDotSegments(clean));
}

TEST(MergeRelativePath, CutsBaseAfterItsLastSlash) {
  char out[kUrlPathSize];
  MergeRelativePath(out, "/a/b.htm", "c.htm");
  EXPECT_STREQ(out, "/a/c.htm");
  // A base without a slash gives no directory, and the link stands alone.
  MergeRelativePath(out, "b.htm", "c.htm");
  EXPECT_STREQ(out, "c.htm");
  // The base has two directories, so two steps climb to the root and the third is dropped.
  MergeRelativePath(out, "/a/b/", "../../../c");
  EXPECT_STREQ(out, "/c");
}

// What would be cut or left out is refused, never turned into another
// address; everything that fits resolves as ResolveUrl does.
TEST(ResolveUrlWhole, RefusesWhatTheBuffersCannotHold) {
  const std::string longPath = "/" + std::string(1100, 'a') + ".htm";
  const std::string longDir = "http://h/" + std::string(600, 'b') + "/x.htm";
  const std::string relative = std::string(500, 'c') + ".htm";
  const std::string longQuery = "p.htm?" + std::string(1600, 'q');
  const struct Case {
    std::string link;
    std::string base;
    bool whole;
  } cases[] = {
      {"a/b.htm?x=1#f", "http://h/d/p.htm", true},
      {longPath, "http://h/p.htm", false},
      {relative, longDir, false},
      {"/" + relative, longDir, true},
      {longQuery, "http://h/p.htm", false},
      {"x.htm", "http://h/" + std::string(1100, 'd'), false},
      // Joined to the relative base, the path starts with a scheme too long to hold.
      {"x", std::string(14, 'p') + "../ppphttp:`/h/a/m", false},
  };
  for (const Case& c : cases) {
    char out[kUrlSize];
    char plain[kUrlSize];
    EXPECT_EQ(ResolveUrlWhole(out, c.link.c_str(), c.base.c_str()), c.whole) << c.link.substr(0, 40);
    if (!c.whole) continue;
    ResolveUrl(plain, c.link.c_str(), c.base.c_str());
    EXPECT_STREQ(out, plain);
  }
}

}  // namespace
}  // namespace qvl
