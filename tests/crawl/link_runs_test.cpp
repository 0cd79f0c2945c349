// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/link_runs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qvl {
namespace {

using Links = std::vector<std::pair<int, int>>;

Links All(const LinkRuns& runs) {
  Links seen;
  runs.ForEach([&](int page, int target) { seen.emplace_back(page, target); });
  return seen;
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

}  // namespace
}  // namespace qvl
