// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/local_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

TEST(RelativePath, StepsUpOutOfWhatIsNotShared) {
  struct Case {
    const char* from;
    const char* to;
    const char* path;
  } cases[] = {
      {"h/a/b", "h/a/b", ""},  {"h/a/b", "h/img", "../../img"},
      {"h", "h/a/b", "a/b"},   {"h/a", "h", ".."},
      {"h/ab", "h/a", "../a"}, {"h1/a", "h2", "../../h2"},
      {"", "h", "h"},          {"H", "h", "../h"},  // exact comparison: local names keep their case
  };
  for (const auto& c : cases) {
    char out[kRelativeDirectorySize];
    RelativePath(out, c.from, c.to);
    EXPECT_STREQ(out, c.path) << c.from << " -> " << c.to;
  }
}

TEST(RelativeLocalDirectory, FollowsTheStorageMode) {
  struct Case {
    int mode;
    const char* address;
    const char* directory;
  } cases[] = {
      {0, "http://h/a/b.htm", ""},
      {1, "http://h:81/a/b.htm", "h"},
      {2, "http://h:81/a/b.htm", "h/a"},
      {2, "http://h/a/b/", "h/a/b"},
      {2, "http://h", "h"},
      {2, "http://h/x.htm?q=/y/", "h"},
      {2, "http://h/app/#/settings/", "h/app"},
      {2, "http://h/../a/", "h/_../a"},
      // A dotted segment could be a file's name beside it ("guide.html",
      // "v2.0"): it ends in one more ".", as does one already ending in ".".
      {2, "http://h/guide.html/x.htm", "h/guide.html."},
      {2, "http://h/v2.0/api./.x/x.htm", "h/v2.0./api../.x"},
      {2, "www.h/a/", "www.h/a"},
      {2, "ftp://h/a/", ""},
      {7, "http://h/a/b.htm", "h/a"},
      // Both schemes of a host share its directory.
      {2, "https://h/a/b.htm", "h/a"},
      {1, "HTTPS://h:8443/a/b.htm", "h"},
      // An IPv6 literal names its directory whole, port left off.
      {2, "http://[::1]:8080/a/b.htm", "[::1]/a"},
  };
  for (const auto& c : cases) {
    char out[kRelativeDirectorySize];
    RelativeLocalDirectory(out, static_cast<TStorageMode>(c.mode), c.address);
    EXPECT_STREQ(out, c.directory) << c.mode << " " << c.address;
  }
}

TEST(LocalReference, RelativeToThePagesOwnDirectory) {
  struct Case {
    int mode;
    const char* page;
    const char* target;
    const char* name;
    const char* reference;
  } cases[] = {
      {2, "http://h/a/b/p.htm", "http://h/img/logo.gif#top", "logo.gif", "../../img/logo.gif#top"},
      {1, "http://h/a/b/p.htm", "http://h/img/logo.gif#top", "logo.gif", "logo.gif#top"},
      {0, "http://h/a/p.htm", "http://other/x.htm", "x0.htm", "x0.htm"},
      {1, "http://h/a/p.htm", "http://other/x.htm", "x.htm", "../other/x.htm"},
      {2, "http://h/a.htm", "http://h/sub/b.htm", "b.htm", "sub/b.htm"},
      {2, "http://h/a.htm", "http://h/b.htm#", "b.htm", "b.htm"},
      {1, "http://h/a.htm", "http://h/b.htm", "../x", ".._x"},
      // The link is the encoded form of the path on disk, so a browser that
      // decodes it once finds the file.
      {1, "http://h/a.htm", "http://h/c.htm", "caf\xC3\xA9.htm", "caf%C3%A9.htm"},
      {1, "http://h/a.htm", "http://h/c.htm", "a?b#c.htm", "a%3Fb%23c.htm"},
      {1, "http://h/a.htm", "http://h/c.htm", "a b&c'\".htm", "a%20b%26c%27%22.htm"},
      {1, "http://h/a.htm", "http://h/c.htm", "File:x.htm", "File%3Ax.htm"},
      {1, "http://h/a.htm", "http://h/c.htm", "100%.htm", "100%25.htm"},
      // A name recorded before names were decoded lies on disk as written,
      // "%20" aside.
      {1, "http://h/a.htm", "http://h/c.htm", "caf%C3%A9%20x.htm", "caf%25C3%25A9%20x.htm"},
      {2, "http://h/a.htm", "http://h/%7Euser/a%20b/x.htm", "x.htm", "%257Euser/a%20b/x.htm"},
      {2, "http://h/a.htm", "http://h/x.htm#caf%C3%A9 x", "x.htm", "x.htm#caf%C3%A9%20x"},
  };
  for (const auto& c : cases) {
    char out[kLocalLinkSize];
    LocalReference(out, static_cast<TStorageMode>(c.mode), c.page, c.target, c.name);
    EXPECT_STREQ(out, c.reference) << c.mode << " " << c.page << " -> " << c.target;
  }
}

}  // namespace
}  // namespace qvl
