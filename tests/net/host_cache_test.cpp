// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/host_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/paths.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

class HostCacheFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.Path().empty());
    path_ = dir_ + "/" + HostCache::kFileName;
  }

  void WriteFile(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
  }
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path();
  std::string path_;
};

// Low byte first: 600 is hex 0258 and becomes 58 02. Values must fit in 16 bits.
std::string Le16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string StoredEntry(const std::string& name, const char address[4]) {
  return Le16(static_cast<unsigned>(name.size())) + name + std::string(address, 4);
}
std::uint32_t NetworkOrder(unsigned a, unsigned b, unsigned c, unsigned d) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                  static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
  std::uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// Adding a name again keeps both entries, hence a count of 3, and the earlier one answers. Case
// counts, and a name that is only the beginning of a stored one does not match.
TEST(HostCacheTest, FindsTheFirstEntryOfAnExactlyEqualName) {
  HostCache cache;
  cache.Add("www.example.org", 1);
  cache.Add("www.example.org", 2);
  cache.Add("Other.example.org", 3);
  EXPECT_EQ(cache.Find("www.example.org"), 1u);
  EXPECT_EQ(cache.Find("WWW.EXAMPLE.ORG"), kAddressNone);
  EXPECT_EQ(cache.Find("other.example.org"), kAddressNone);
  EXPECT_EQ(cache.Find("www.example.or"), kAddressNone);
  EXPECT_EQ(cache.Count(), 3);
}

TEST(HostCacheTest, TheNameAfterTheFiveHundredthReplacesTheFirstEntry) {
  HostCache cache;
  // Each address equals its index, so the loop below can tell that no entry but the first has
  // moved or changed.
  for (int i = 0; i < HostCache::kCapacity; ++i) cache.Add(("host" + std::to_string(i)).c_str(), i);
  cache.Add("newcomer", 9999);
  ASSERT_EQ(cache.Count(), 500);
  EXPECT_EQ(cache.At(0).name, "newcomer");
  EXPECT_EQ(cache.Find("host0"), kAddressNone);
  for (int i = 1; i < HostCache::kCapacity; ++i) {
    ASSERT_EQ(cache.At(i).name, "host" + std::to_string(i));
    ASSERT_EQ(cache.At(i).address, static_cast<std::uint32_t>(i));
  }
}

TEST_F(HostCacheFileTest, SavesTheExactLayoutAndReadsItBackInOrder) {
  HostCache cache;
  // The dates have four different bytes, so a wrong byte order would show: 0x01020304 must be
  // stored as 04 03 02 01. The repeated name must survive as two entries in their order.
  cache.Add("a.example", NetworkOrder(10, 0, 0, 1), 0x01020304);
  cache.Add("b", NetworkOrder(192, 168, 1, 20), 0x01020305);
  cache.Add("a.example", NetworkOrder(10, 0, 0, 2), 0x01020306);
  ASSERT_TRUE(cache.Save(path_.c_str()));

  // The dates follow the entries, where a reader of the entries alone stops.
  const std::string expected =
      std::string(HostCache::kMagic) + Le16(3) + StoredEntry("a.example", "\x0a\0\0\x01") +
      StoredEntry("b", "\xc0\xa8\x01\x14") + StoredEntry("a.example", "\x0a\0\0\x02") +
      "\x04\x03\x02\x01\x05\x03\x02\x01\x06\x03\x02\x01";
  // The expected bytes are built from kMagic itself and would follow any change to it; this pins
  // its length separately.
  EXPECT_EQ(std::strlen(HostCache::kMagic), 22u);
  EXPECT_EQ(ReadFile(), expected);

  HostCache loaded;
  // Load must replace what the cache held, not add to it.
  loaded.Add("left over", 5);
  ASSERT_TRUE(loaded.Load(path_.c_str()));
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded.At(i).name, cache.At(i).name);
    EXPECT_EQ(loaded.At(i).address, cache.At(i).address);
    EXPECT_EQ(loaded.At(i).added, cache.At(i).added);
  }
}

// A name is trusted for a day; entries of a file without dates are looked
// up again at once.
TEST_F(HostCacheFileTest, EntriesExpireAfterADay) {
  // Passing the time to Add and Find keeps the test independent of the real clock.
  const std::int64_t added = 1700000000;
  HostCache cache;
  cache.Add("moved.example", NetworkOrder(10, 0, 0, 1), added);
  // The lifetime excludes its end: one second before it the entry still answers, at the full
  // lifetime it no longer does.
  EXPECT_EQ(cache.Find("moved.example", added + HostCache::kLifetimeSeconds - 1), NetworkOrder(10, 0, 0, 1));
  EXPECT_EQ(cache.Find("moved.example", added + HostCache::kLifetimeSeconds), kAddressNone);
  EXPECT_EQ(cache.Find("moved.example", added - 3600), kAddressNone)
      << "a date ahead of the clock is no date";
  // The new address must be found although an expired entry for the same name was added before it.
  // Forget must then leave neither behind.
  cache.Add("moved.example", NetworkOrder(10, 0, 0, 2), added + HostCache::kLifetimeSeconds);
  EXPECT_EQ(cache.Find("moved.example", added + HostCache::kLifetimeSeconds), NetworkOrder(10, 0, 0, 2));
  cache.Forget("moved.example");
  EXPECT_EQ(cache.Count(), 0);

  // The file ends right after its entry, with no dates. That is still a valid file: the entry
  // loads and is counted, but Find does not use it.
  WriteFile(std::string(HostCache::kMagic) + Le16(1) + StoredEntry("old.example", "\x01\x01\x01\x01"));
  ASSERT_TRUE(cache.Load(path_.c_str()));
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Find("old.example"), kAddressNone);
}

TEST_F(HostCacheFileTest, ACountAboveTheCapacityLoadsFiveHundred) {
  // All 600 announced entries are really present, so it is the capacity that stops the load at
  // h499, not the end of the file.
  std::string bytes = std::string(HostCache::kMagic) + Le16(600);
  for (int i = 0; i < 600; ++i) bytes += StoredEntry("h" + std::to_string(i), "\x01\x02\x03\x04");
  WriteFile(bytes);
  HostCache cache;
  ASSERT_TRUE(cache.Load(path_.c_str()));
  ASSERT_EQ(cache.Count(), 500);
  EXPECT_EQ(cache.At(499).name, "h499");
  EXPECT_EQ(cache.At(499).address, NetworkOrder(1, 2, 3, 4));
}

TEST_F(HostCacheFileTest, LongStoredNamesAreCutWithoutLosingTheFollowingEntries) {
  // The stored length of 120 is above kLoadedNameMax. The surplus characters must be read past all
  // the same, or the next address and entry would be taken from the middle of the name.
  const std::string longName(120, 'n');
  WriteFile(std::string(HostCache::kMagic) + Le16(2) + StoredEntry(longName, "\x01\x01\x01\x01") +
            StoredEntry("next", "\x02\x02\x02\x02"));
  HostCache cache;
  ASSERT_TRUE(cache.Load(path_.c_str()));
  ASSERT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.At(0).name, longName.substr(0, HostCache::kLoadedNameMax));
  EXPECT_EQ(cache.At(1).name, "next");
  EXPECT_EQ(cache.At(1).address, NetworkOrder(2, 2, 2, 2));
}

TEST_F(HostCacheFileTest, MissingForeignOrCutFilesLeaveOnlyWhatWasReallyStored) {
  HostCache cache;
  // Put in so that the count of 0 below proves something: a load that fails empties the cache too.
  cache.Add("before", 1);
  EXPECT_FALSE(cache.Load(path_.c_str()));
  EXPECT_EQ(cache.Count(), 0);

  WriteFile("Not a host cache at all, just text");
  cache.Add("before", 1);
  EXPECT_FALSE(cache.Load(path_.c_str()));
  EXPECT_EQ(cache.Count(), 0);

  // Announces three entries but the file ends inside the second.
  WriteFile(std::string(HostCache::kMagic) + Le16(3) + StoredEntry("one", "\x01\x01\x01\x01") + Le16(3) +
            "tw");
  // The magic is right, so the load succeeds with the one complete entry. The second promises
  // three characters and has two; it is dropped whole, and the announced count of 3 is not
  // believed.
  EXPECT_TRUE(cache.Load(path_.c_str()));
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.At(0).name, "one");
}

TEST_F(HostCacheFileTest, SavingIntoAMissingDirectoryFailsAndWritesNothing) {
  HostCache cache;
  cache.Add("a", 1);
  const IoResult saved = cache.Save((dir_ + "/absent/" + HostCache::kFileName).c_str());
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.error, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/absent"));
}

// Earlier versions kept the cache beside the preferences; it moves once.
TEST(HostCacheHome, TheOldFileMovesToTheCacheDirectoryOnceAndANewerOneWins) {
  struct Case {
    const char* name;
    bool oldFile, newFile;
    const char* loaded;  // the entry the load finds, "" for none
  };
  const Case cases[] = {
      {"old only: moved", true, false, "old.example"},
      {"both: the new one wins", true, true, "new.example"},
      {"new only", false, true, "new.example"},
      {"neither: empty", false, false, ""},
  };
  for (const Case& c : cases) {
    testing_support::ScratchDir scratch;
    testing_support::ScopedEnv config("QUORVALEN_HOME", scratch / "config");
    testing_support::ScopedEnv cacheHome("XDG_CACHE_HOME", scratch / "cache");
    ASSERT_EQ(OldHostCachePath(), scratch / "config/hostcache.b");
    ASSERT_EQ(HostCachePath(), scratch / "cache/quorvalen/hostcache.b");
    ASSERT_TRUE(MakeDirectoryPath(scratch / "config"));
    HostCache written;
    if (c.oldFile) {
      written.Add("old.example", 1);
      ASSERT_TRUE(written.Save(OldHostCachePath().c_str()));
    }
    if (c.newFile) {
      written.Clear();
      written.Add("new.example", 2);
      ASSERT_TRUE(SaveHostCache(written));
    }
    HostCache cache;
    LoadHostCache(cache);
    if (c.loaded[0] == '\0') {
      EXPECT_EQ(cache.Count(), 0) << c.name;
    } else {
      ASSERT_EQ(cache.Count(), 1) << c.name;
      EXPECT_EQ(cache.At(0).name, c.loaded) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(OldHostCachePath())) << c.name;
    EXPECT_EQ(std::filesystem::exists(HostCachePath()), c.oldFile || c.newFile) << c.name;
  }
}

// qvl and the desktop say the same: where, and why (a reason even when the
// failure left none).
TEST(HostCacheHome, AFailedSaveNamesTheFileAndTheReason) {
  testing_support::ScratchDir scratch;
  testing_support::ScopedEnv cacheHome("XDG_CACHE_HOME", scratch / "taken");
  std::ofstream(scratch / "taken") << "a file where the cache directory goes";
  HostCache cache;
  cache.Add("a.example", 1);
  const IoResult saved = SaveHostCache(cache);
  ASSERT_FALSE(saved);
  EXPECT_EQ(HostCacheSaveProblem(saved),
            "the host cache could not be saved to " + HostCachePath() + ": " + std::strerror(saved.error));
  EXPECT_EQ(HostCacheSaveProblem(IoResult::Failed(0)),
            "the host cache could not be saved to " + HostCachePath() + ": the file cannot be written");
}

}  // namespace
}  // namespace qvl
