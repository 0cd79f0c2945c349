// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "url/url.h"

namespace qvl {
namespace {

TEST(SplitPathFile, SplitsAtTheLastSlash) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
  };
  // The ";p" is dropped from the file name, but "?" has no meaning here: "/a/b?x/y" splits at the
  // slash after it.
  const Case cases[] = {
      {"/a/b/c.htm", "/a/b/", "c.htm"}, {"/a/b", "/a/", "b"},         {"/", "/", ""}, {"c.htm", "", "c.htm"},
      {"/a/b.cgi;p", "/a/", "b.cgi"},   {"/a/b?x/y", "/a/b?x/", "y"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    char directory[kPathPartSize];
    char file[kPathPartSize];
    EXPECT_TRUE(SplitPathFile(c.path, directory, file));
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(file, c.file) << c.path;
  }
}

TEST(SplitPathFile, LooksOnlyAtTheFirst255Characters) {
  const std::string path = "/" + std::string(250, 'd') + "/abcdefgh/z";
  char directory[kPathPartSize];
  char file[kPathPartSize];
  // Dropped: always true.
  (void)SplitPathFile(path.c_str(), directory, file);
  EXPECT_EQ(std::string(directory), "/" + std::string(250, 'd') + "/");
  EXPECT_EQ(std::string(file), "abc");
}

TEST(FileExtension, TakesTheTextAfterTheLastUsableDot) {
  struct Case {
    const char* name;
    const char* extension;
  };
  // A dot counts only with text on both sides, so ".htaccess" and "page." have no extension.
  const Case cases[] = {
      {"a.b.c", "c"}, {".htaccess", ""}, {"page", ""}, {"page.", ""}, {"x.HTM", "HTM"},
  };
  for (const Case& c : cases) {
    char extension[kExtensionSize];
    EXPECT_EQ(GetFileExtension(extension, c.name), c.extension[0] != '\0') << c.name;
    EXPECT_STREQ(extension, c.extension) << c.name;
  }
  const std::string longName = "a." + std::string(150, 'e');
  char extension[kExtensionSize];
  GetFileExtension(extension, longName.c_str());
  EXPECT_EQ(std::string(extension), std::string(100, 'e'));
}

TEST(FileExtension, UrlExtensionIgnoresParametersAndQuery) {
  struct Case {
    const char* url;
    const char* extension;
  };
  // Dots in the host, in a directory, or after ";", "?" or "#" do not count.
  const Case cases[] = {
      {"http://h/a/b.GIF?x.htm", "GIF"},
      {"http://h/cgi-bin/run;a.b?c.d", ""},
      {"http://h.com", ""},
      {"http://h/d.x/", ""},
      {"pics/x.jpg#f.y", "jpg"},
  };
  for (const Case& c : cases) {
    char extension[kExtensionSize];
    EXPECT_EQ(GetUrlExtension(c.url, extension), c.extension[0] != '\0') << c.url;
    EXPECT_STREQ(extension, c.extension) << c.url;
  }
}

TEST(FileExtension, SetAndReplace) {
  char name[64] = "search.asp";
  EXPECT_TRUE(SetFileExtension(name, sizeof name, "cgi"));
  EXPECT_STREQ(name, "search.cgi");
  std::strcpy(name, "search");
  SetFileExtension(name, sizeof name, "cgi");
  EXPECT_STREQ(name, "search.cgi");

  struct Case {
    const char* name;
    // Compared without regard to case. An empty one matches names that have no extension, "about."
    // and ".profile" among them.
    const char* oldExtension;
    bool replaced;
    const char* result;
  };
  const Case cases[] = {
      {"about", "", true, "about.htm"},        {"about.", "", true, "about.htm"},
      {"Index.ASP", "asp", true, "Index.htm"}, {"index.html", "asp", false, "index.html"},
      {".profile", "", true, ".profile.htm"},
  };
  for (const Case& c : cases) {
    std::strcpy(name, c.name);
    EXPECT_EQ(ReplaceFileExtension(name, sizeof name, c.oldExtension, "htm"), c.replaced) << c.name;
    EXPECT_STREQ(name, c.result) << c.name;
  }
}

TEST(FileExtension, ReplacedNameStaysWithin256Characters) {
  char name[400];
  // 254 letters and the dot make 255, so one letter of "html" fits into 256, although the array
  // holds 400.
  std::strcpy(name, (std::string(254, 'n') + ".asp").c_str());
  EXPECT_TRUE(ReplaceFileExtension(name, sizeof name, "asp", "html"));
  EXPECT_EQ(std::string(name), std::string(254, 'n') + ".h");
  // Here the array is the limit: "abcd." and its terminator fill the 6 bytes, and the call still
  // reports success.
  char tiny[6] = "abcd";
  EXPECT_TRUE(ReplaceFileExtension(tiny, sizeof tiny, "", "htm"));
  EXPECT_STREQ(tiny, "abcd.");
}

TEST(SameHost, ComparesHostsAndDirectoriesIgnoringCase) {
  EXPECT_TRUE(SameHost("http://H/a", "http://h/b"));
  // A port that is written out belongs to the host text, even when it is the scheme's default.
  EXPECT_FALSE(SameHost("http://h:80/", "http://h/"));
  EXPECT_TRUE(SameHost("https://h/a", "http://H/b"));  // the scheme makes no other server
  EXPECT_TRUE(SameHostUnderDirectory("http://h/d/", "https://h/d/x.htm"));
  EXPECT_TRUE(SameHost("mailto:x", "ftp://y"));  // both have no host
  EXPECT_FALSE(SameHost("www.h/x", "http://h/x"));

  EXPECT_TRUE(SameHostAndDirectory("http://h/A/x.htm", "http://h/a/y.htm?q"));
  EXPECT_FALSE(SameHostAndDirectory("http://h/a/x.htm", "http://h/a/b/y.htm"));

  struct Case {
    const char* start;
    const char* link;
    bool under;
  };
  const Case cases[] = {
      {"http://h/a/b.htm", "http://h/a/c/d.htm", true}, {"http://h/a/b.htm", "http://h/A/e.htm", true},
      {"http://h/a/b.htm", "http://h/x.htm", false},    {"http://h/a/b.htm", "http://other/a/x.htm", false},
      {"http://h", "http://h/deep/down/x.htm", true},   {"http://h/ab/", "http://h/a/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameHostUnderDirectory(c.start, c.link), c.under) << c.start << " " << c.link;
  }
}

}  // namespace
}  // namespace qvl
