// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/local_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crawl/temp_tree.h"
#include "crawl/url_database.h"

namespace qvl {
namespace {

using testing_support::TempTree;

// The trailing slash of the base and the upper-case extension are deliberate input: the expected
// paths contain no double slash and use plain "news" as the project name.
StorageLayout Layout(TStorageMode mode) {
  return MakeStorageLayout("/web/", "/p/news.QVL", mode, "/tmp/qvl-x");
}

// For one address the modes differ only in the directory: single uses the project name, short the
// host, long the host plus the address's directories. The port never shows up, and the ftp address
// lands directly in the base directory.
TEST(LocalStorage, DirectoriesAndPathsOfTheThreeModes) {
  struct Case {
    TStorageMode mode;
    const char* address;
    const char* name;
    const char* directory;
    const char* path;
  } cases[] = {
      {TStorageMode::smSingle, "http://site.example:81/a/b/page.htm", "page.htm", "/web/news",
       "/web/news/page.htm"},
      {TStorageMode::smShort, "http://site.example:81/a/b/page.htm", "page.htm", "/web/site.example",
       "/web/site.example/page.htm"},
      {TStorageMode::smLong, "http://site.example:81/a/b/page.htm", "page.htm", "/web/site.example/a/b",
       "/web/site.example/a/b/page.htm"},
      {TStorageMode::smLong, "http://h/a%20b/c%20d.htm", "c%20d.htm", "/web/h/a%20b", "/web/h/a b/c d.htm"},
      {TStorageMode::smLong, "http://h", "h.htm", "/web/h", "/web/h/h.htm"},
      {TStorageMode::smShort, "ftp://h/x", "x", "/web", "/web/x"},
  };
  for (const auto& c : cases) {
    const StorageLayout layout = Layout(c.mode);
    // The directory keeps the address's escapes, as in "/web/h/a%20b", whereas LocalPath decodes
    // them to "/web/h/a b/c d.htm". The two results are therefore not interchangeable as file
    // system paths.
    EXPECT_EQ(LocalDirectory(layout, c.address), c.directory) << c.address;
    EXPECT_EQ(LocalPath(layout, c.address, c.name), c.path) << c.address;
  }
}

TEST(LocalStorage, CompanionAndTemporaryFiles) {
  EXPECT_EQ(CompanionFile(Layout(TStorageMode::smSingle), CompanionKind::Database), "/web/news.b0");
  EXPECT_EQ(CompanionFile(Layout(TStorageMode::smShort), CompanionKind::Database), "/web/news.b1");
  EXPECT_EQ(CompanionFile(Layout(TStorageMode::smLong), CompanionKind::Database), "/web/news.b2");
  // A mode value outside the enumeration gets the same database file as smLong.
  EXPECT_EQ(CompanionFile(Layout(static_cast<TStorageMode>(7)), CompanionKind::Database), "/web/news.b2");
  EXPECT_EQ(CompanionFile(Layout(TStorageMode::smShort), CompanionKind::IndexPage), "/web/news.htm");
  EXPECT_EQ(CompanionFile(Layout(TStorageMode::smShort), CompanionKind::EmailList), "/web/news.txt");
  EXPECT_EQ(CompanionFile(Layout(TStorageMode::smShort), CompanionKind::Log), "/web/news.log");
  EXPECT_EQ(TemporaryFile(Layout(TStorageMode::smShort), 42), "/tmp/qvl-x/42.tmp");
  const StorageLayout doubled =
      MakeStorageLayout("/web//", "/p/news.QVL", TStorageMode::smLong, "/tmp/qvl-x");
  EXPECT_EQ(CompanionFile(doubled, CompanionKind::Log), "/web/news.log");
  EXPECT_EQ(LocalPath(doubled, "http://h/a/p.htm", "p.htm"), "/web/h/a/p.htm");
  // The base directory is where the index page lies and links from.
  const StorageLayout encoded =
      MakeStorageLayout("/my%20web", "/p/news.QVL", TStorageMode::smLong, "/tmp/qvl-x");
  // Only the parts taken from the address and the name are decoded. The "%20" in the base
  // directory is literal text and has to survive unchanged.
  EXPECT_EQ(LocalPath(encoded, "http://h/a%20b/p.htm", "c%20d.htm"), "/my%20web/h/a b/c d.htm");
  EXPECT_EQ(CompanionFile(encoded, CompanionKind::IndexPage), "/my%20web/news.htm");
}

// Names each address gets when recorded in turn into one database.
std::vector<std::string> NamesInTurn(TStorageMode mode, const std::vector<const char*>& addresses) {
  UrlDatabase db;
  std::vector<std::string> names;
  for (const char* address : addresses) {
    char name[kLocalNameSize];
    MakeLocalName(name, address, db, mode);
    // Adding before the next round is what makes the name taken; without it two clashing addresses
    // would both get the unnumbered name.
    EXPECT_GE(db.Add(address, name), 0);
    names.push_back(name);
  }
  return names;
}

// Puts a blank after every name, the last one included, which is why the expected strings end in a
// blank.
std::string Joined(const std::vector<std::string>& names) {
  std::ostringstream out;
  for (const auto& n : names) out << n << " ";
  return out.str();
}

// A long host and a long directory part do not fit in one local directory.
const std::string kLongHost = "http://" + std::string(60, 'h');
const std::string kLongRoot = kLongHost + "/p.htm";
const std::string kLongA = kLongHost + "/" + std::string(200, 'a') + "/p.htm";
const std::string kLongB = kLongHost + "/" + std::string(200, 'b') + "/p.htm";
// File names longer than a file system takes.
const std::string kLongPage = "http://h/" + std::string(300, 'x') + ".html";
const std::string kLongPageQuery = kLongPage + "?x";
const std::string kLongPageFragment = kLongPage + "#2";
const std::string kLongBare = "http://h/" + std::string(300, 'y');
const std::string kLongUtf8 = "http://h/" + std::string(251, 'z') + "%C3%A9%C3%A9.png";
const std::string kLongExtension = "http://h/a." + std::string(300, 'e');

TEST(LocalStorage, LocalNamesAndTheirNumbering) {
  struct Case {
    TStorageMode mode;
    std::vector<const char*> addresses;
    const char* names;
  } cases[] = {
      {TStorageMode::smShort,
       {"http://site.example", "http://site.example/", "http://site.example/dir/"},
       "site_example.htm site_example0.htm site_example1.htm "},
      {TStorageMode::smLong, {"http://h", "http://h/dir/"}, "h.htm h.htm "},
      {TStorageMode::smSingle, {"http://h/x/page.htm", "http://h/y/x/page.htm"}, "page.htm page0.htm "},
      {TStorageMode::smShort, {"http://h/x/page.htm", "http://h/y/x/page.htm"}, "page.htm page0.htm "},
      {TStorageMode::smLong, {"http://h/x/page.htm", "http://h/y/x/page.htm"}, "page.htm page.htm "},
      {TStorageMode::smShort,
       {"http://h/search.asp?q=1", "http://h/about", "http://h/Index.ASP", "http://h/doc.pdf",
        "http://h/end."},
       "search.htm about.htm Index.htm doc.pdf end.htm "},
      // With a query a page still ends in ".htm" and any other file keeps
      // the extension that tells a browser its type.
      {TStorageMode::smShort,
       {"http://h/_static/theme.css?2022.1", "http://h/theme.css?2023", "http://h/viewtopic.php?t=5",
        "http://h/page.html?x", "http://h/list?p=2", "http://h/logo.png?v=3", "http://h/f.pdf?dl=1"},
       "theme.css theme0.css viewtopic.htm page.htm list.htm logo.png f.pdf "},
      // Extensions a browser does not open as HTML from disk.
      {TStorageMode::smShort,
       {"http://h/a.php", "http://h/b.jsp", "http://h/c.ASPX", "http://h/d.cfm", "http://h/e.cgi"},
       "a.htm b.htm c.htm d.htm e.htm "},
      // Escapes are decoded once; bytes that would split or hide the name
      // are replaced.
      {TStorageMode::smShort,
       {"http://h/caf%C3%A9.htm", "http://h/a%3Fb.htm", "http://h/%2525.htm", "http://h/a%2Fb%5Cc%00d%0A.htm",
        "http://h/x%2ephp", "http://h/bad%zz%4.htm"},
       "caf\xC3\xA9.htm a?b.htm %25.htm a_b_c_d_.htm x.htm bad%zz%4.htm "},
      {TStorageMode::smShort, {"http://h:81/a.htm", "http://h:82/a.htm"}, "a.htm a0.htm "},
      // A fragment, even one holding "/", names no other host or directory.
      {TStorageMode::smShort, {"http://h/dir/", "http://h#/x"}, "h.htm h0.htm "},
      {TStorageMode::smLong, {"http://h/d/p.htm", "http://h/d/p.htm#/x/"}, "p.htm p0.htm "},
      // "%20" is a blank on disk: these would share one file.
      {TStorageMode::smShort, {"http://h/a%20b.htm", "http://h/a b.htm"}, "a b.htm a b0.htm "},
      {TStorageMode::smLong, {"http://h/x%20y/p.htm", "http://h/x y/p.htm"}, "p.htm p0.htm "},
      {TStorageMode::smShort,
       {"http://h/a.htm", "http://other/a.htm", "http://h/A.HTM"},
       "a.htm a.htm A0.HTM "},
      {TStorageMode::smShort,
       {"http://h/p.htm", "http://h/q/p.htm", "http://h/r/p.htm"},
       "p.htm p0.htm p1.htm "},
      // Directory parts too long to keep are left out, so all three files lie in the host's directory.
      {TStorageMode::smLong, {kLongRoot.c_str(), kLongA.c_str(), kLongB.c_str()}, "p.htm p0.htm p1.htm "},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(NamesInTurn(c.mode, c.addresses)), c.names) << c.addresses[0];
}

// A name cut to fit the file system keeps its extension, whole characters
// and its place among the names beside it.
TEST(LocalStorage, LongNamesAreCutBeforeTheirExtension) {
  struct Case {
    std::vector<const char*> addresses;
    std::vector<std::string> names;
  } cases[] = {
      {{kLongPage.c_str(), kLongPageQuery.c_str()},
       {std::string(250, 'x') + ".html", std::string(251, 'x') + ".htm"}},
      {{kLongBare.c_str()}, {std::string(251, 'y') + ".htm"}},
      {{kLongPage.c_str(), kLongPageFragment.c_str()},
       {std::string(250, 'x') + ".html", std::string(249, 'x') + "0.html"}},
      // "é" is two bytes: the cut falls before it, not inside it.
      {{kLongUtf8.c_str()}, {std::string(251, 'z') + ".png"}},
      {{kLongExtension.c_str()}, {"a." + std::string(253, 'e')}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> names = NamesInTurn(TStorageMode::smShort, c.addresses);
    EXPECT_EQ(names, c.names) << c.addresses[0];
    for (const std::string& name : names) EXPECT_LT(name.size(), kLocalNameSize);
  }
}

// A name guessed from the address takes the extension the response gave;
// a name the address gave itself stays.
TEST(LocalStorage, ANameGuessedFromTheAddressFollowsTheType) {
  struct Case {
    const char* address;
    const char* extension;
    const char* name;  // "" when the name stays
  } cases[] = {
      {"http://h/img.php?id=1", "png", "img.png"},
      {"http://h/dl?id=7", "pdf", "dl.pdf"},
      {"http://h/logo", "svg", "logo.svg"},
      {"http://h/show.aspx", "jpg", "show.jpg"},
      {"http://h/", "png", "h.png"},
      // Taken already by another address of the host.
      {"http://h/taken?x=1", "png", "taken0.png"},
      {"http://h/page.htm", "png", ""},
      {"http://h/img.php?id=1", "", ""},
  };
  UrlDatabase db;
  ASSERT_GE(db.Add("http://h/taken.png", "taken.png"), 0);
  for (const auto& c : cases) {
    char made[kLocalNameSize];
    MakeLocalName(made, c.address, db, TStorageMode::smShort);
    char name[kLocalNameSize] = "";
    const bool renamed = NameForType(name, c.address, made, c.extension, db, TStorageMode::smShort);
    EXPECT_EQ(renamed, c.name[0] != '\0') << c.address;
    if (renamed) {
      EXPECT_STREQ(name, c.name) << c.address;
    }
  }
}

TEST(LocalStorage, NamesAreNeverRecomputed) {
  UrlDatabase db;
  EXPECT_GE(db.Add("http://h/page.htm", "page.htm"), 0);
  EXPECT_GE(db.Add("http://h/x/page.htm", "page0.htm"), 0);
  // The second record moves down to index 0 but keeps page0.htm. Renumbering it would part the
  // record from the file already stored under that name.
  db.Remove(0);
  char name[kLocalNameSize];
  MakeLocalName(name, "http://h/y/page.htm", db, TStorageMode::smShort);
  EXPECT_STREQ(name, "page.htm") << "the freed name is taken again";
  EXPECT_EQ(db.Get(0).LocalName(), "page0.htm");
}

// True when path lies under base and has no empty, "." or ".." component.
bool Contained(const std::string& path, const std::string& base) {
  // Comparing base plus "/" keeps a sibling such as /webx/a from passing as lying under /web.
  if (path.compare(0, base.size() + 1, base + "/") != 0) return false;
  std::istringstream rest(path.substr(base.size() + 1));
  std::string part;
  int parts = 0;
  while (std::getline(rest, part, '/')) {
    if (part.empty() || part == "." || part == "..") return false;
    ++parts;
  }
  // std::getline yields no empty last part for a path ending in "/", so the loop misses that case
  // and it is tested here. A count of zero rejects the bare base directory.
  return parts > 0 && path.back() != '/';
}

// Two sources of names are tried for every address: the one MakeLocalName builds, and fixed bad
// ones such as a damaged record could hold. LocalPath must therefore contain both address and name
// by itself. Escapes matter because decoding happens on the way: "%2e%2e" and "..%20" turn into
// dots only after it.
TEST(LocalStorage, HostileAddressesAndRecordsStayInsideTheBaseDirectory) {
  const char* addresses[] = {
      "http://../x.htm",
      "http://./x.htm",
      "http://h/../../../etc/passwd",
      "http://h/a/./../b/..",
      "http:///x",
      "http://h//../x",
      "http://h/%2e%2e/x",
      "http://h/..%20/x",
      "http://h:99/.",
      "www../..",
      "http://h/a/b/..",
      "javascript:..//..",
  };
  const char* names[] = {"..", ".", "", "../../etc/passwd", "a/b", "%20", "x/../..", "..%20"};
  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    const StorageLayout layout = Layout(mode);
    UrlDatabase db;
    for (const char* address : addresses) {
      char made[kLocalNameSize];
      MakeLocalName(made, address, db, mode);
      EXPECT_GE(db.Add(address, made), 0);
      EXPECT_TRUE(Contained(LocalPath(layout, address, made), "/web")) << LocalPath(layout, address, made);
      for (const char* name : names) {
        const std::string path = LocalPath(layout, address, name);
        EXPECT_TRUE(Contained(path, "/web"))
            << "mode " << static_cast<int>(mode) << ": " << address << " + '" << name << "' -> " << path;
      }
    }
  }
}

TEST(LocalStorage, RemovingEmptyDirectoriesStopsAtTheBaseDirectory) {
  TempTree tree;
  const std::string base = tree / "base";
  ASSERT_TRUE(CreateDirectories(base + "/h/a/b"));
  ASSERT_TRUE(CreateDirectories(base + "/h/keep"));
  // Removal climbs from the given directory: b goes, then a, which b's removal emptied. It ends at
  // h, which still holds keep.
  RemoveEmptyDirectories(base + "/h/a/b", base);
  EXPECT_FALSE(std::filesystem::exists(base + "/h/a"));
  EXPECT_TRUE(std::filesystem::exists(base + "/h/keep"));

  // An emptied base directory may go, but never what holds it.
  ASSERT_TRUE(std::filesystem::remove(base + "/h/keep"));
  // Here h and then base become empty and go. The parent must remain even though this test has put
  // nothing else into it, so the base has to be the limit, not merely a non-empty directory.
  RemoveEmptyDirectories(base + "/h", base);
  EXPECT_FALSE(std::filesystem::exists(base));
  EXPECT_TRUE(std::filesystem::exists(tree.Path()));

  // A directory outside the base is never touched.
  ASSERT_TRUE(CreateDirectories(tree / "outside/empty"));
  RemoveEmptyDirectories(tree / "outside/empty", base);
  EXPECT_TRUE(std::filesystem::exists(tree / "outside/empty"));
}

// The query has to give a usable figure even when none of the folders in the path exist below the
// temporary tree; a negative result fails the test.
TEST(LocalStorage, FreeSpaceOfAFolderNotYetMade) {
  TempTree tree;
  EXPECT_GE(FreeMegabytes((tree / "not/yet/made").c_str()), 0);
}

}  // namespace
}  // namespace qvl

namespace qvl {
namespace {

// Many addresses sharing one name: the counters follow on, and a name freed
// by a changed final address is found again as the in-order search finds it.
TEST(LocalStorage, NumberingContinuesAndFindsFreedNames) {
  UrlDatabase db;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    const std::string address = "http://h/x.asp?id=" + std::to_string(i);
    char name[kLocalNameSize];
    MakeLocalName(name, address.c_str(), db, TStorageMode::smShort);
    EXPECT_GE(db.Add(address.c_str(), name), 0);
    names.push_back(name);
  }
  EXPECT_EQ(names[0], "x.htm");
  EXPECT_EQ(names[1], "x0.htm");
  EXPECT_EQ(names[2999], "x2998.htm");

  // A record named in one directory only through its final address frees
  // that name there when the final address changes.
  UrlDatabase moved;
  EXPECT_GE(moved.Add("http://a/p.htm", "p.htm"), 0);
  EXPECT_GE(moved.Add("http://b/q.htm", "p0.htm"), 0);
  moved.SetFinalUrl(1, "http://a/q.htm");
  char name[kLocalNameSize];
  MakeLocalName(name, "http://a/z/p.htm", moved, TStorageMode::smShort);
  EXPECT_STREQ(name, "p1.htm");
  moved.SetFinalUrl(1, "http://c/q.htm");
  MakeLocalName(name, "http://a/y/p.htm", moved, TStorageMode::smShort);
  EXPECT_STREQ(name, "p0.htm");
}

}  // namespace
}  // namespace qvl

namespace qvl {
namespace {

// Links between stored pages are computed without the base directory; the
// stored directory must be the same one however long the base directory is.
TEST(LocalStorage, LongBaseDirectoryKeepsTheDirectoryLinksPointAt) {
  const std::string base = "/" + std::string(200, 'b');
  const StorageLayout layout = MakeStorageLayout(base.c_str(), "/p/x.QVL", TStorageMode::smLong, "/tmp/t");
  const std::string address = "http://host.example/" + std::string(80, 'd') + "/page.htm";
  // The base has 201 characters and the whole directory 295, yet the part below the base is only
  // 12 + 1 + 80 = 93 and is kept whole. Whether a directory part is too long must depend on that
  // relative part alone, or links and files would disagree.
  EXPECT_EQ(LocalDirectory(layout, address.c_str()), base + "/host.example/" + std::string(80, 'd'));
}

}  // namespace
}  // namespace qvl
