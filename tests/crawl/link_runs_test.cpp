// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/link_runs.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/scoped_env.h"

namespace qvl {
namespace {

using Links = std::vector<std::pair<int, int>>;

Links All(const LinkRuns& runs) {
  Links seen;
  EXPECT_TRUE(runs.ForEach([&](int page, int target) { seen.emplace_back(page, target); }));
  return seen;
}

// The descriptor of the scratch file made under directory, or -1.
int ScratchFileUnder(const std::string& directory) {
  int found = -1;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (dirent* entry = ::readdir(fds)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    if (std::string(target, static_cast<std::size_t>(n)).rfind(directory + "/", 0) == 0) {
      found = std::stoi(entry->d_name);
    }
  }
  ::closedir(fds);
  return found;
}

// Enough pages that most runs lie in the scratch file, some straddling its
// chunks, the last ones still in memory: the order and every link survive.
TEST(LinkRuns, KeepsEveryLinkInOrderAcrossTheScratchFile) {
  LinkRuns runs;
  Links expected;
  for (int page = 0; page < 3000; ++page) {
    runs.BeginRun();
    for (int link = 0; link < page % 37; ++link) {
      runs.Add(page, page * 100 + link);
      expected.emplace_back(page, page * 100 + link);
    }
  }
  EXPECT_EQ(All(runs), expected);
}

TEST(LinkRuns, DropsOnlyTheOpenRun) {
  LinkRuns runs;
  runs.BeginRun();
  runs.Add(1, 10);
  runs.BeginRun();
  runs.Add(2, 20);
  runs.DropOpenRun();
  // The same page scanned again: its second run counts, the first stays.
  runs.BeginRun();
  runs.Add(1, 11);
  runs.DropOpenRun();
  runs.Add(1, 12);
  EXPECT_EQ(All(runs), (Links{{1, 10}, {1, 12}}));
}

// A scratch file that cannot be read back is said, not taken for fewer
// links; the runs still in memory keep their own pages.
TEST(LinkRuns, AScratchFileThatCannotBeReadBackIsSaid) {
  testing_support::ScratchDir scratch;
  testing_support::ScopedEnv cache("XDG_CACHE_HOME", scratch.Path());
  LinkRuns runs;
  // Past what the scratch file gathers in memory before its first write.
  for (int page = 0; page < 800; ++page) {
    runs.BeginRun();
    for (int link = 0; link < 100; ++link) runs.Add(page, link);
  }
  runs.BeginRun();
  runs.Add(900, 1);
  runs.BeginRun();
  runs.Add(901, 2);
  const int spill = ScratchFileUnder(scratch / "quorvalen");
  ASSERT_GE(spill, 0);
  // The file loses its bytes behind its first chunk: the read stops inside
  // a run, and what follows in memory must not be read as its rest.
  ASSERT_EQ(::ftruncate(spill, 64 * 1024 + 100), 0);
  Links seen;
  EXPECT_FALSE(runs.ForEach([&](int page, int target) { seen.emplace_back(page, target); }));
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.size(), 80002u);
  for (const auto& [page, target] : seen) {
    EXPECT_LT(target, 100) << "a link read with another page's words: " << page;
  }
  EXPECT_EQ(seen.back(), (std::pair<int, int>{901, 2}));
}

}  // namespace
}  // namespace qvl
