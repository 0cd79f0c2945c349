// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/page_link_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace qvl {
namespace {

std::string LinkAddress(const PageLinkStore& store, const StoredPageLinks& page, std::size_t i) {
  return store.Address(page.links.at(i).address);
}

TEST(PageLinkStore, KeepsPagesWholeAcrossSaveAndLoad) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "p.lnk";
  PageLinkStore store;
  const FileFingerprint file{4115, 77, 1797830436000000000, 1797830436766469711};
  StoredPageLinks* a = store.Begin("http://h/a.htm", 42);
  ASSERT_NE(a, nullptr);
  // Records 7 and 9 are b.htm and i.gif: a record is noted as the address
  // it was first noted as.
  EXPECT_TRUE(store.Add(*a, 7, "http://h/b.htm", 3, false, 0));
  EXPECT_TRUE(store.Add(*a, 9, "http://h/i.gif", 3, true, 2));
  store.SetFingerprint("http://h/a.htm", file);
  StoredPageLinks* b = store.Begin("http://h/b.htm", 43);
  EXPECT_TRUE(store.Add(*b, 3, "http://h/a.htm", 4, false, 0));
  EXPECT_TRUE(store.Add(*b, 9, "http://h/I.GIF", 4, true, 0));
  EXPECT_FALSE(store.Add(*b, 4, "http://h/tab\there", 4, false, 0));
  EXPECT_FALSE(store.Add(*b, 5, "http://h/deep", 256, false, 0));
  store.SetFingerprint("http://h/b.htm", file);
  // Forgotten, and a page whose scan never finished: neither is kept, nor
  // the address only they linked to.
  StoredPageLinks* gone = store.Begin("http://h/gone.htm", 1);
  EXPECT_TRUE(store.Add(*gone, 11, "http://h/only-gone.htm", 2, false, 0));
  store.SetFingerprint("http://h/gone.htm", file);
  store.Forget("http://h/gone.htm");
  store.Begin("http://h/cut.htm", 1);
  store.SetFingerprint("http://h/cut.htm", FileFingerprint{});
  EXPECT_EQ(store.Begin("http://h/bad\nname", 1), nullptr);
  ASSERT_TRUE(store.Save(path.c_str()));

  PageLinkStore loaded;
  loaded.Load(path.c_str());
  ASSERT_EQ(loaded.Size(), 2u);
  const std::optional<StoredPageLinks> loadedA = loaded.Find("http://h/a.htm");
  ASSERT_TRUE(loadedA.has_value());
  EXPECT_EQ(loadedA->file, file);
  EXPECT_EQ(loadedA->context, 42u);
  ASSERT_EQ(loadedA->links.size(), 2u);
  EXPECT_EQ(LinkAddress(loaded, *loadedA, 0), "http://h/b.htm");
  EXPECT_EQ(LinkAddress(loaded, *loadedA, 1), "http://h/i.gif");
  EXPECT_EQ(loadedA->links[1].level, 3);
  EXPECT_EQ(loadedA->links[1].notHtml, 1);
  EXPECT_EQ(loadedA->links[1].entryIndex, 2);
  const std::optional<StoredPageLinks> loadedB = loaded.Find("http://h/b.htm");
  ASSERT_TRUE(loadedB.has_value());
  ASSERT_EQ(loadedB->links.size(), 2u);
  EXPECT_EQ(LinkAddress(loaded, *loadedB, 1), "http://h/i.gif");
  EXPECT_EQ(loadedB->links[0].level, 4);
  std::ifstream saved(path);
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("only-gone"), std::string::npos) << text;
}

// The file is read in pieces: lines longer than a piece, and lines cut at
// a piece's end, come back whole.
TEST(PageLinkStore, LinesLongerThanAReadComeBackWhole) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "p.lnk";
  PageLinkStore store;
  for (int page = 0; page < 3; ++page) {
    const std::string name = "http://h/page" + std::to_string(page) + ".htm";
    StoredPageLinks* links = store.Begin(name, 1);
    ASSERT_NE(links, nullptr);
    for (int i = 0; i < 9000; ++i) {
      ASSERT_TRUE(store.Add(*links, i, ("http://h/" + std::to_string(i) + ".htm").c_str(), 2, false, 0));
    }
    store.SetFingerprint(name, FileFingerprint{1, 2, 3, 4});
  }
  ASSERT_TRUE(store.Save(path.c_str()));
  PageLinkStore loaded;
  loaded.Load(path.c_str());
  ASSERT_EQ(loaded.Size(), 3u);
  for (int page = 0; page < 3; ++page) {
    const std::optional<StoredPageLinks> links = loaded.Find("http://h/page" + std::to_string(page) + ".htm");
    ASSERT_TRUE(links.has_value()) << page;
    ASSERT_EQ(links->links.size(), 9000u);
    EXPECT_EQ(LinkAddress(loaded, *links, 8999), "http://h/8999.htm");
  }
}

TEST(PageLinkStore, SkipsPagesThatDoNotReadWhole) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "p.lnk";
  const std::string header = "Vix Quorvalen page links 1\n";
  const std::string addresses = "A\thttp://h/x.htm\nA\tbad\x01text\n";
  const struct {
    const char* name;
    std::string line;
    bool kept;
  } cases[] = {
      {"whole", "P\thttp://h/p.htm\t10 1 2 3 4\t0,2,0,0\n", true},
      {"no links", "P\thttp://h/p.htm\t10 1 2 3 4\t\n", true},
      {"address out of range", "P\thttp://h/p.htm\t10 1 2 3 4\t2,2,0,0\n", false},
      {"address that did not read", "P\thttp://h/p.htm\t10 1 2 3 4\t1,2,0,0\n", false},
      {"level past a byte", "P\thttp://h/p.htm\t10 1 2 3 4\t0,256,0,0\n", false},
      {"negative size", "P\thttp://h/p.htm\t-1 1 2 3 4\t0,2,0,0\n", false},
      {"missing number", "P\thttp://h/p.htm\t10 1 2 3\t0,2,0,0\n", false},
      {"cut short", "P\thttp://h/p.htm\t10 1 2 3 4\t0,2,0,0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary) << header << addresses << c.line;
    PageLinkStore store;
    store.Load(path.c_str());
    EXPECT_EQ(store.Find("http://h/p.htm").has_value(), c.kept);
  }
  std::ofstream(path, std::ios::binary) << "Another program 1\n" << addresses << cases[0].line;
  PageLinkStore foreign;
  foreign.Load(path.c_str());
  EXPECT_EQ(foreign.Size(), 0u);
}

TEST(PageLinkStore, AFingerprintTellsAWrittenOrMissingFile) {
  testing_support::ScratchDir dir;
  dir.Write("page.htm", "<p>one</p>");
  const std::string path = dir / "page.htm";
  const FileFingerprint before = FingerprintOf(path.c_str());
  EXPECT_EQ(before.size, 10);
  EXPECT_EQ(FingerprintOf(path.c_str()), before);
  // The new text is 11 bytes against 10, so the fingerprints differ even if both writes get the
  // same file time.
  dir.Write("page.htm", "<p>two!</p>");
  EXPECT_NE(FingerprintOf(path.c_str()), before);
  EXPECT_EQ(FingerprintOf((dir / "missing.htm").c_str()).size, -1);
}

}  // namespace
}  // namespace qvl
