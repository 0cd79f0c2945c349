// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/free_space_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qvl {
namespace {

TEST(FreeSpaceCache, AsksEachDirectoryAgainOnlyOnceTheAnswerIsStale) {
  std::uint32_t now = 1000;
  std::map<std::string, long> free{{"/base", 500}, {"/temp", 80}};
  int asked = 0;
  FreeSpaceCache cache(
      [&](const char* directory) {
        ++asked;
        return free[directory];
      },
      [&] { return now; });
  EXPECT_EQ(cache.FreeMegabytes("/base"), 500);
  EXPECT_EQ(cache.FreeMegabytes("/temp"), 80) << "each directory has its own answer";
  EXPECT_EQ(asked, 2);
  free["/base"] = 9;
  // One tick short of kFreshMs the old 500 must still come back; at an age of exactly kFreshMs the
  // next lookup asks again and sees 9.
  now += FreeSpaceCache::kFreshMs - 1;
  EXPECT_EQ(cache.FreeMegabytes("/base"), 500) << "still fresh";
  EXPECT_EQ(asked, 2);
  now += 1;
  EXPECT_EQ(cache.FreeMegabytes("/base"), 9);
  EXPECT_EQ(asked, 3);
  // The clock's wrap-around is only another tick.
  now = 0xFFFFFFF0u;
  // The answer for /temp dates from tick 1000, so this is query four; the lookup a full kFreshMs
  // later is query five.
  EXPECT_EQ(cache.FreeMegabytes("/temp"), 80);
  now += FreeSpaceCache::kFreshMs;
  EXPECT_EQ(cache.FreeMegabytes("/temp"), 80);
  EXPECT_EQ(asked, 5);
}

}  // namespace
}  // namespace qvl
