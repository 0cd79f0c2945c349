// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_filter.h"

#include <gtest/gtest.h>

#include "common/bounded.h"
#include "pages/file_class.h"
#include "project/entry.h"

namespace qvl {
namespace {

TEST(FileClass, ByExtensionOfTheFileName) {
  // The name ends at "?", "#" or ";", so a.gif?x.htm is an image and a.htm;p.gif a page. Dots
  // count only in the last path part: /v1.2/ has no file name and gives 0, like a name without an
  // extension. An unlisted extension such as .jp gives 10.
  struct Case {
    const char* address;
    int fileClass;
  } cases[] = {
      {"http://h", 0},
      {"http://h/", 0},
      {"http://h/dir/", 0},
      {"http://h/readme", 0},
      {"http://h/v1.2/", 0},
      {"http://h/a.HTML", 1},
      {"http://h/page.asp?id=3", 1},
      {"http://h/a.htm;p.gif", 1},
      {"http://h/PHOTO.JPG", 2},
      {"http://h/a.gif?x.htm", 2},
      {"http://h/a.aiff", 3},
      {"http://h/a.mpg", 4},
      {"http://h/a.js", 5},
      {"http://h/a.ocx", 6},
      {"http://h/a.dpr", 7},
      {"http://h/a.zip", 8},
      {"http://h/a.pdf", 9},
      {"http://h/a.php", 1},
      {"http://h/viewtopic.PHP?t=5", 1},
      {"http://h/a.xhtml", 1},
      {"http://h/a.aspx", 1},
      {"http://h/a.webp", 2},
      {"http://h/icons.svg#star", 2},
      {"http://h/favicon.ico", 2},
      {"http://h/a.avif", 2},
      {"http://h/fonts/a.woff2", 2},
      {"http://h/fonts/a.eot?#iefix", 2},
      {"http://h/a.opus", 3},
      {"http://h/a.m4a", 3},
      {"http://h/a.webm", 4},
      {"http://h/a.m4v", 4},
      {"http://h/a.mjs", 5},
      {"http://h/theme.css?2022.1", 10},
      {"http://h/a.jp", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(FileClass(c.address), c.fileClass) << c.address;
  // Class 0 counts as a page as well, so an address without an extension is treated like one
  // ending in .htm.
  EXPECT_TRUE(IsPageClass(0));
  EXPECT_TRUE(IsPageClass(1));
  EXPECT_FALSE(IsPageClass(2));
}

// The defaults describe a plain entry: start host only, images off, no masks. Rows use designated
// initializers, which C++ accepts only in the order of these members, so a new member's position
// matters to the rows below.
struct EntrySetup {
  const char* url = "http://h/index.htm";
  bool external = false;
  bool sameDir = false;
  bool images = false;
  const char* include = "";
  const char* exclude = "";
  const char* altHost = "";
};

// Only the settings of EntrySetup are copied. The switches for the other classes keep the values
// of a fresh TEntry.
TEntry MakeEntry(const EntrySetup& setup) {
  TEntry entry;
  CopyBounded(entry.URL, setup.url);
  entry.External = setup.external;
  entry.SameDir = setup.sameDir;
  entry.Images = setup.images;
  CopyBounded(entry.Include, setup.include);
  CopyBounded(entry.Exclude, setup.exclude);
  CopyBounded(entry.AltHost, setup.altHost);
  return entry;
}

TEST(TestLink, EntryRules) {
  struct Case {
    const char* what;
    EntrySetup entry;
    const char* address;
    bool fetched;
  } cases[] = {
      {"page on the start host", {}, "http://h/a/b.htm", true},
      {"directory", {}, "http://h/dir/", true},
      {"host case is ignored", {}, "http://H/x.htm", true},
      {"image with images off", {}, "http://h/a.gif", false},
      {"image with images on", {.images = true}, "http://h/a.gif", true},
      {"other host", {}, "http://other/x.htm", false},
      {"a port makes another host", {}, "http://h:80/x.htm", false},
      {"https of the start host is the same server", {}, "https://h/a/b.htm", true},
      {"so is http of an https entry", {.url = "https://h/a/"}, "http://h/a/c.htm", true},
      {"other host allowed", {.external = true}, "http://other/x.htm", true},
      {"include beats the class", {.include = "*.gif"}, "http://h/a.gif", true},
      {"include beats external", {.include = "*.gif"}, "http://other/a.gif", true},
      {"exclude beats include", {.include = "*.gif", .exclude = "*.gif"}, "http://h/a.gif", false},
      {"exclude of a page", {.exclude = "*/private/*"}, "http://h/private/a.htm", false},
      {"run after a star is exact", {.include = "*.gif"}, "http://h/a.GIF", false},
      {"plain mask ignores case", {.include = "HTTP://H/*"}, "http://h/a.gif", true},
      {"mask is the whole address", {.include = "images/*"}, "http://h/images/a.gif", false},
      {"fragment defeats a suffix mask", {.exclude = "*.htm"}, "http://h/p.htm#top", true},
      {"second of two masks", {.include = "*.png  *.gif"}, "http://h/a.gif", true},
      {"quoted mask with a blank", {.include = "'*/my pic.gif'"}, "http://h/my pic.gif", true},
      {"digit mask matches nothing", {.exclude = "2000*.htm"}, "http://h/2000x.htm", true},
      {"same dir: below the start", {.url = "http://h/a/b.htm", .sameDir = true}, "http://h/a/c/d.htm", true},
      {"same dir: above the start", {.url = "http://h/a/b.htm", .sameDir = true}, "http://h/x.htm", false},
      {"same dir: include wins",
       {.url = "http://h/a/b.htm", .sameDir = true, .include = "*/x.htm"},
       "http://h/x.htm",
       true},
      {"alternate host is own", {.altHost = "www.h2"}, "http://WWW.H2/x.htm", true},
      {"start host is foreign", {.altHost = "www.h2"}, "http://h/x.htm", false},
      {"start host with externals on", {.external = true, .altHost = "www.h2"}, "http://h/x.htm", true},
      {"stylesheet with every class off", {}, "http://h/theme.CSS?2022.1", true},
      {"stylesheet on another host", {}, "http://other/a.css", false},
      {"stylesheet excluded", {.exclude = "*.css"}, "http://h/a.css", false},
      {"a font with the images", {.images = true}, "http://h/f.woff2", true},
  };
  for (const auto& c : cases) {
    const TEntry entry = MakeEntry(c.entry);
    // Starts at a value that is no class, so the check below also proves that TestLink reports the
    // class of a link it refuses.
    int fileClass = -1;
    EXPECT_EQ(TestLink(c.address, entry, fileClass), c.fetched) << c.what;
    EXPECT_EQ(fileClass, FileClass(c.address)) << c.what;
  }
}

TEST(TestLink, EachClassHasItsOwnSwitch) {
  struct Case {
    const char* address;
    // A pointer to member lets a row name the switch itself, which the loop then sets or clears in
    // a fresh entry.
    std::uint8_t TEntry::*flag;
  } cases[] = {
      {"http://h/a.png", &TEntry::Images},  {"http://h/a.wav", &TEntry::Audio},
      {"http://h/a.avi", &TEntry::Video},   {"http://h/a.class", &TEntry::Java},
      {"http://h/a.cab", &TEntry::ActiveX}, {"http://h/a.spl", &TEntry::Plugins},
      {"http://h/a.exe", &TEntry::Other},   {"http://h/a.txt", &TEntry::Other},
      {"http://h/a.xyz", &TEntry::Other},
  };
  // Has to list each switch the table uses. One left out would stay off in allButThis, and a link
  // wrongly governed by it would go unnoticed.
  std::uint8_t TEntry::*const all[] = {&TEntry::Images,  &TEntry::Audio,   &TEntry::Video, &TEntry::Java,
                                       &TEntry::ActiveX, &TEntry::Plugins, &TEntry::Other};
  for (const auto& c : cases) {
    // Two entries per address: the first shows that the switch alone is enough, the second that no
    // combination of the others replaces it.
    TEntry onlyThis = MakeEntry({});
    onlyThis.*c.flag = 1;
    TEntry allButThis = MakeEntry({});
    for (auto flag : all) allButThis.*flag = 1;
    // Comes after the loop, which has just turned this switch on together with the rest.
    allButThis.*c.flag = 0;
    int fileClass = -1;
    EXPECT_TRUE(TestLink(c.address, onlyThis, fileClass)) << c.address;
    EXPECT_FALSE(TestLink(c.address, allButThis, fileClass)) << c.address;
  }
}

}  // namespace
}  // namespace qvl
