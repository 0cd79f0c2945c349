// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/url_database.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "common/ascii.h"
#include "pages/local_reference.h"
#include "project/project.h"
#include "support/scoped_env.h"
#include "url/percent_escapes.h"
#include "url/url.h"

namespace qvl {
namespace {

// Removed with everything in it when the test program ends.
std::string TempPath(const char* name) {
  static const testing_support::ScratchDir scratch;
  return scratch / name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kMagic = std::string("\x1A") + "VIXORGb0B1URL1.4";

TEST(UrlDatabaseFile, RoundTripKeepsOrderAndEveryField) {
  UrlDatabase db;
  // Addresses are kept in their comparison form: the fragment is dropped here, and the closing
  // slash of the bare host on the next line, as the loaded records show below.
  ASSERT_EQ(db.Add("http://h/b.htm#frag", "b.htm"), 0);
  ASSERT_EQ(db.Add("http://h/", "h.htm"), 1);
  ASSERT_EQ(db.Add("http://h/a.htm", "a.htm"), 2);
  db.Get(0).state = UrlState::Stored;
  db.Get(0).title = "Title B";
  db.Get(0).level = 3;
  db.Get(0).entryIndex = 2;
  db.Get(1).notHtml = 1;
  db.SetFinalUrl(2, "http://other/a.htm");
  const std::string path = TempPath("p.b1");
  ASSERT_TRUE(db.Save(path.c_str()));
  // The magic takes 17 bytes, then comes the record count in two bytes, low byte first: 3 is 03
  // 00.
  EXPECT_EQ(ReadAll(path).substr(0, 19), kMagic + std::string("\x03\x00", 2));

  UrlDatabase loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), DatabaseLoad::Loaded);
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.Get(0).Url(), "http://h/b.htm");
  EXPECT_EQ(loaded.Get(1).Url(), "http://h");
  EXPECT_EQ(loaded.Get(2).FinalUrl(), "http://other/a.htm");
  EXPECT_EQ(loaded.Get(0).title, "Title B");
  EXPECT_EQ(loaded.Get(0).state, UrlState::Stored);
  EXPECT_EQ(loaded.Get(0).level, 3);
  EXPECT_EQ(loaded.Get(0).entryIndex, 2);
  EXPECT_EQ(loaded.Get(1).notHtml, 1);
  EXPECT_EQ(loaded.Get(0).firstSeen, db.Get(0).firstSeen);
  EXPECT_FALSE(loaded.Get(0).queued) << "marks are not stored";
  // Saving what was loaded gives the same bytes.
  const std::string again = TempPath("again.b1");
  ASSERT_TRUE(loaded.Save(again.c_str()));
  EXPECT_EQ(ReadAll(again), ReadAll(path));
}

// Missing means the file is not recognised as a database at all; Damaged means the magic matched
// and what follows did not read. The count is signed: FF 7F is 32767 and FF FF is -1. The strings
// of zeros are given their length, since a plain literal would end at its first zero.
TEST(UrlDatabaseFile, OnlyTheExactMagicLoads) {
  struct Case {
    const char* name;
    std::string bytes;
    DatabaseLoad result;
  } cases[] = {
      {"magic and zero count", kMagic + std::string("\0\0", 2), DatabaseLoad::Loaded},
      {"one byte changed", std::string("\x1A") + "VIXORGb0B1URL1.5" + std::string("\0\0", 2),
       DatabaseLoad::Missing},
      {"one letter's case changed", std::string("\x1A") + "vIXORGb0B1URL1.4" + std::string("\0\0", 2),
       DatabaseLoad::Missing},
      {"shorter than the magic", kMagic.substr(0, 10), DatabaseLoad::Missing},
      {"no count", kMagic, DatabaseLoad::Damaged},
      {"count above the list limit", kMagic + std::string("\xFF\x7F", 2), DatabaseLoad::Damaged},
      {"negative count", kMagic + std::string("\xFF\xFF", 2), DatabaseLoad::Damaged},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath("case.b1");
    WriteAll(path, c.bytes);
    UrlDatabase db;
    // A record from before the load shows whether Load replaced the contents: it must be gone
    // after a success and still found at 0 after a failure.
    EXPECT_GE(db.Add("http://kept/", "kept.htm"), 0);
    const bool loads = c.result == DatabaseLoad::Loaded;
    EXPECT_EQ(db.Load(path.c_str()), c.result) << c.name;
    EXPECT_EQ(db.Count(), loads ? 0 : 1) << c.name << ": a failed load leaves the database as it was";
    EXPECT_EQ(db.Find("http://kept/"), loads ? -1 : 0) << c.name << ": lookups follow the loaded records";
  }
}

// A database cut anywhere after its count, or holding a value this program
// never writes, is refused whole: half of it would hand out names of files
// that belong to addresses it lost.
TEST(UrlDatabaseFile, DamagedFilesAreRefusedWhole) {
  UrlDatabase db;
  ASSERT_EQ(db.Add("http://h/a.htm", "a.htm"), 0);
  ASSERT_EQ(db.Add("http://h/b.htm", "b.htm"), 1);
  db.Get(1).title = "B";
  const std::string path = TempPath("whole.b1");
  ASSERT_TRUE(db.Save(path.c_str()));
  const std::string whole = ReadAll(path);
  // The first record: URL text at 19, local name at 35, final URL at 42.
  ASSERT_EQ(whole.substr(21, 14), "http://h/a.htm");
  const std::size_t state = 44;
  // The sum runs from the state byte to the end of the first record and subtracts its start at 19:
  // 44 + 25 - 19 = 50 bytes. The whole file is 17 + 2 + 50 + 50 + 1 = 120, the last 1 being the
  // title B of the second record.
  const std::size_t record = state + 2 + 2 + 1 + 2 + 10 + 8 - 19;
  ASSERT_EQ(whole.size(), kMagic.size() + 2 + record + record + 1);

  // The cuts fall right after the count, inside the first address's length, inside its text, at
  // its state byte, in the middle of the file and one byte short of the end.
  for (std::size_t cut :
       {std::size_t{19}, std::size_t{20}, std::size_t{30}, state, whole.size() / 2, whole.size() - 1}) {
    WriteAll(path, whole.substr(0, cut));
    UrlDatabase loaded;
    EXPECT_EQ(loaded.Load(path.c_str()), DatabaseLoad::Damaged) << "cut at " << cut;
    EXPECT_EQ(loaded.Count(), 0) << "cut at " << cut;
  }
  // Each change overwrites as many bytes as it brings, so the other fields keep their places. The
  // names put at 37 are five bytes like a.htm, which leaves the length before them true. D0 07 is
  // a length of 2000, low byte first.
  struct Change {
    const char* name;
    std::size_t offset;
    std::string bytes;
  } changes[] = {
      {"state beyond Failed", state, "\x03"},
      {"not-HTML flag beyond 1", state + 1, "\x02"},
      {"negative entry index", state + 5, "\xFF\xFF"},
      {"month 13 in the first-seen date", state + 2 + 2 + 1 + 2 + 10 + 1, "\x0D"},
      {"local name holding a directory", 37, "x/a.h"},
      {"local name holding a zero byte", 37, std::string("a\0htm", 5)},
      {"address longer than any address", 19, "\xD0\x07"},
  };
  for (const auto& change : changes) {
    std::string bytes = whole;
    bytes.replace(change.offset, change.bytes.size(), change.bytes);
    WriteAll(path, bytes);
    UrlDatabase loaded;
    EXPECT_EQ(loaded.Load(path.c_str()), DatabaseLoad::Damaged) << change.name;
  }
  for (const auto& [address, name] : {std::pair{"", "a.htm"}, std::pair{"http://h/up", ".."}}) {
    UrlDatabase odd;
    // Add and Save take these pairs, so the refusal has to come from Load.
    ASSERT_EQ(odd.Add(address, name), 0);
    ASSERT_TRUE(odd.Save(path.c_str()));
    UrlDatabase loaded;
    EXPECT_EQ(loaded.Load(path.c_str()), DatabaseLoad::Damaged) << "'" << address << "' as '" << name << "'";
  }
  WriteAll(path, whole);
  UrlDatabase loaded;
  EXPECT_EQ(loaded.Load(path.c_str()), DatabaseLoad::Loaded);
  EXPECT_EQ(loaded.Count(), 2);
}

TEST(UrlDatabaseFind, ComparisonFormCaseAndFinalAddress) {
  UrlDatabase db;
  EXPECT_GE(db.Add("http://h/", "h.htm"), 0);
  EXPECT_GE(db.Add("http://h/page.htm?a=1", "page.cgi"), 0);
  EXPECT_GE(db.Add("http://a/moved.htm", "moved.htm"), 0);
  // Record 2 now answers to both addresses, the one it was added with and the one set here.
  db.SetFinalUrl(2, "http://b/new.htm");
  struct Case {
    const char* address;
    int index;
  } cases[] = {
      {"http://h", 0},
      {"http://h/#top", 0},
      {"HTTP://H/", 0},
      {"http://h/page.htm?a=1#x", 1},
      {"http://h/page.htm?a=2", -1},
      {"http://b/new.htm", 2},
      {"http://B/new.htm", 2},
      // Paths keep their case: another letter case is another page.
      {"http://b/NEW.htm", -1},
      {"HTTP://A/Moved.htm", -1},
      {"http://a/moved.htm", 2},
      {"http://x/", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(db.Find(c.address), c.index) << c.address;
}

// Scheme and host in any case, the rest letter for letter.
bool SameAddress(const std::string& a, const char* b) {
  const std::string other = b;
  auto hostEnd = [](const std::string& text) {
    const std::size_t scheme = text.find("://");
    return std::min(text.find_first_of("/?#", scheme == std::string::npos ? 0 : scheme + 3), text.size());
  };
  const std::size_t end = hostEnd(a);
  return end == hostEnd(other) && EqualNoCase(a.substr(0, end).c_str(), other.substr(0, end).c_str()) &&
         a.compare(end, std::string::npos, other, end, std::string::npos) == 0;
}

// The in-order scans the indexes replace.
int LinearFind(const UrlDatabase& db, const char* address) {
  char key[kUrlSize];
  UrlKey(key, address);
  for (int i = 0; i < db.Count(); ++i) {
    if (SameAddress(db.Get(i).Url(), key)) return i;
  }
  // Final addresses are tried after the records' own ones, so a record added under the address
  // wins over an earlier one that merely moved there.
  for (int i = 0; i < db.Count(); ++i) {
    if (SameAddress(db.Get(i).FinalUrl(), key)) return i;
  }
  return -1;
}

std::string BareHost(const std::string& address) {
  char host[kHostSize];
  char bare[kHostNameSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(address.c_str(), host, nullptr, nullptr);
  // Dropped: always true.
  (void)SplitHostPort(host, bare, nullptr);
  return bare;
}

// The directory the file really lies in, below the base directory.
std::string LocalDir(const std::string& address) {
  char local[kRelativeDirectorySize];
  RelativeLocalDirectory(local, TStorageMode::smLong, address.c_str());
  return local;
}

// Names, hosts and directories as they lie on disk, ignoring case.
bool SameOnDisk(const std::string& a, const std::string& b) {
  // An encoded blank equals a plain one: a%20b.htm and A b.htm are the same name.
  return EqualNoCase(ReplaceEncodedBlanks(a).c_str(), ReplaceEncodedBlanks(b).c_str());
}

int LinearFindName(const UrlDatabase& db, const char* name, const char* address, TStorageMode mode) {
  for (int i = 0; i < db.Count(); ++i) {
    const UrlRecord& r = db.Get(i);
    if (!SameOnDisk(r.LocalName(), name)) continue;
    if (mode == TStorageMode::smSingle) return i;
    for (const std::string& own : {r.Url().str(), r.FinalUrl().str()}) {
      const bool sameHost = SameOnDisk(BareHost(own), BareHost(address));
      if (sameHost && (mode == TStorageMode::smShort || SameOnDisk(LocalDir(own), LocalDir(address))))
        return i;
    }
  }
  return -1;
}

TEST(UrlDatabaseFind, IndexesGiveTheResultsOfInOrderScans) {
  std::mt19937 random(7);
  const std::string longHost(60, 'h');
  const char* hosts[] = {"a", "A:81", "b.example", "www.c", "", longHost.c_str()};
  // Directory parts too long to be stored are left out: those files share the host's directory.
  const std::string longA = "/" + std::string(200, 'l') + "/";
  const std::string longB = "/" + std::string(201, 'l') + "/";
  const char* dirs[] = {"/",     "/x/",         "/X/",         "/x//",    "/x/./",
                        "/y/z/", longA.c_str(), longB.c_str(), "/x%20y/", "/X y/"};
  const char* names[] = {"p.htm", "P.HTM", "q.gif", "index.htm", "a%20b.htm", "A b.htm"};
  auto pick = [&random](auto& list) { return list[random() % std::size(list)]; };
  auto address = [&] {
    const std::string host = pick(hosts);
    return (host.empty() ? std::string("ftp://z") : "http://" + host) + pick(dirs) + pick(names);
  };
  UrlDatabase db;
  for (int i = 0; i < 400; ++i) {
    const std::string a = address();
    if (db.Find(a.c_str()) < 0) {
      EXPECT_GE(db.Add(a.c_str(), pick(names)), 0);
    }
    if (random() % 4 == 0) db.SetFinalUrl(static_cast<int>(random() % db.Count()), address().c_str());
    if (random() % 5 == 0) db.SetLocalName(static_cast<int>(random() % db.Count()), pick(names));
    if (random() % 50 == 0) db.Remove(static_cast<int>(random() % db.Count()));
  }
  db.RemoveWhere([](const UrlRecord& r) { return r.LocalName() == "q.gif" && r.Url().size() % 3 == 0; });
  for (int i = 0; i < 600; ++i) {
    const std::string a = address();
    const char* name = pick(names);
    ASSERT_EQ(db.Find(a.c_str()), LinearFind(db, a.c_str())) << a;
    ASSERT_EQ(db.FindName(name), LinearFindName(db, name, a.c_str(), TStorageMode::smSingle)) << name;
    ASSERT_EQ(db.FindNameOnHost(name, a.c_str()), LinearFindName(db, name, a.c_str(), TStorageMode::smShort))
        << name << " " << a;
    ASSERT_EQ(db.FindNameInDirectory(name, a.c_str()),
              LinearFindName(db, name, a.c_str(), TStorageMode::smLong))
        << name << " " << a;
  }
}

// The largest database of the first form, then one record more: the first
// is written as earlier versions wrote it, the second differs only in its
// count field, and both come back whole.
TEST(UrlDatabaseFile, LargeDatabasesTakeTheExtendedCountOnly) {
  UrlDatabase db;
  for (int i = 0; i < UrlDatabase::kOldFormRecords; ++i) {
    ASSERT_EQ(db.Add(("http://h/" + std::to_string(i)).c_str(), ("n" + std::to_string(i)).c_str()), i);
  }
  const std::string oldForm = TempPath("old.b1");
  ASSERT_TRUE(db.Save(oldForm.c_str()));
  const std::string before = ReadAll(oldForm);
  ASSERT_EQ(before.substr(0, 19), kMagic + std::string("\xFC\x3F", 2));

  ASSERT_EQ(db.Add("http://h/one-more", "m.htm"), UrlDatabase::kOldFormRecords);
  const std::string extended = TempPath("extended.b1");
  ASSERT_TRUE(db.Save(extended.c_str()));
  const std::string after = ReadAll(extended);
  const std::string head = kMagic + std::string("\xFF\xFF\xFD\x3F\x00\x00", 6);
  ASSERT_EQ(after.substr(0, head.size()), head);
  EXPECT_EQ(after.substr(head.size(), before.size() - 19), before.substr(19));

  UrlDatabase loaded;
  ASSERT_EQ(loaded.Load(extended.c_str()), DatabaseLoad::Loaded);
  ASSERT_EQ(loaded.Count(), UrlDatabase::kOldFormRecords + 1);
  EXPECT_EQ(loaded.Get(UrlDatabase::kOldFormRecords).Url(), "http://h/one-more");
  EXPECT_EQ(loaded.Find("http://h/16379"), 16379);

  // Cut anywhere, in the header, in a record or at a record's end: damaged.
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < 64; ++at) cuts.push_back(at);
  for (std::size_t at = 64; at < after.size(); at += 7919) cuts.push_back(at);
  for (std::size_t at = after.size() - 64; at < after.size(); ++at) cuts.push_back(at);
  const std::string cut = TempPath("cut.b1");
  for (const std::size_t at : cuts) {
    WriteAll(cut, after.substr(0, at));
    UrlDatabase refused;
    const DatabaseLoad result = refused.Load(cut.c_str());
    EXPECT_NE(result, DatabaseLoad::Loaded) << "cut at " << at;
    EXPECT_EQ(refused.Count(), 0) << "cut at " << at;
  }
}

// The extended count only ever holds what the first form cannot; the
// marker with a small count, or a negative count, is no file of ours.
TEST(UrlDatabaseFile, CountsThisProgramNeverWritesAreDamaged) {
  const struct Case {
    const char* name;
    std::string count;
  } cases[] = {
      {"negative", std::string("\xFE\xFF", 2)},
      {"above the first form", std::string("\xFD\x3F", 2)},
      {"extended but small", std::string("\xFF\xFF\x00\x00\x00\x00", 6)},
      {"extended at the first form's limit", std::string("\xFF\xFF\xFC\x3F\x00\x00", 6)},
      {"extended beyond any int", std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6)},
      {"extended count cut", std::string("\xFF\xFF\xFD\x3F", 4)},
  };
  const std::string path = TempPath("count.b1");
  for (const Case& c : cases) {
    WriteAll(path, kMagic + c.count);
    UrlDatabase db;
    EXPECT_EQ(db.Load(path.c_str()), DatabaseLoad::Damaged) << c.name;
  }
}

}  // namespace
}  // namespace qvl
