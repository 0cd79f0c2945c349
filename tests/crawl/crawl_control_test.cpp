// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_control.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

namespace qvl {
namespace {

// The zero timeout samples the descriptor without waiting, and polling does not consume the
// signal; a poll error counts as not readable.
bool Readable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  return ::poll(&wait, 1, 0) == 1;
}

TEST(CrawlControl, KeepsTheConnectionsBetweenOneAndAHundred) {
  struct Case {
    int set, kept;
  };
  for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{7, 7}, Case{100, 100}, Case{101, 100}}) {
    CrawlControl control;
    control.SetMaxConnections(c.set);
    EXPECT_EQ(control.MaxConnections(), c.kept) << c.set;
    // The constructor reports 0 and -5 as 0, meaning not set, where the setter raises both to 1;
    // 101 becomes 100 either way.
    EXPECT_EQ(CrawlControl(c.set).MaxConnections(), c.set > 0 ? c.kept : 0) << "made with " << c.set;
  }
}

TEST(CrawlControl, TheCrawlTakesThePreferencesOnlyWhenNothingWasSet) {
  CrawlControl unset;
  // An adopted value is capped as well, so 250 becomes 100.
  EXPECT_EQ(unset.AdoptMaxConnections(250), 100);
  EXPECT_EQ(unset.MaxConnections(), 100);
  CrawlControl set(3);
  EXPECT_EQ(set.AdoptMaxConnections(7), 3);
  CrawlControl changedEarly;
  changedEarly.SetMaxConnections(12);
  EXPECT_EQ(changedEarly.AdoptMaxConnections(7), 12);
}

// Every command ends a wait on the descriptor until the crawl clears it,
// also when it comes from another thread.
TEST(CrawlControl, CommandsWakeTheDescriptorUntilCleared) {
  CrawlControl control;
  ASSERT_GE(control.WakeFd(), 0);
  EXPECT_FALSE(Readable(control.WakeFd()));
  std::thread([&] { control.SetMaxConnections(4); }).join();
  EXPECT_TRUE(Readable(control.WakeFd()));
  control.ClearWake();
  EXPECT_FALSE(Readable(control.WakeFd()));
  EXPECT_FALSE(control.Cancelled());
  CancelFlag crawlStop;
  crawlStop.Follow(&control.CancelSignal());
  EXPECT_FALSE(crawlStop.IsSet());
  std::thread([&] { control.Cancel(); }).join();
  EXPECT_TRUE(control.Cancelled());
  EXPECT_TRUE(crawlStop.IsSet()) << "a scan under way sees the cancel at once";
  EXPECT_TRUE(Readable(control.WakeFd()));
  control.Wake();
  control.ClearWake();
  EXPECT_FALSE(Readable(control.WakeFd())) << "two signals are cleared at once";
}

}  // namespace
}  // namespace qvl
