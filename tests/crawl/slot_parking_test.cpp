// SPDX-License-Identifier: GPL-3.0-or-later
// A slot that only waits for its page's scan gives its row to the next
// address: it moves to a parking place with its temporary file and its
// links' turn, and the row's new slot gets a temporary file of its own.
#include "crawl/slot_parking.h"

#include <gtest/gtest.h>

#include <deque>

#include "fake_crawl_host.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::FakeCrawlHost;
using testing_support::ScratchDir;

class SlotParkingTest : public ::testing::Test {
 protected:
  SlotParkingTest() {
    project_ = NewProject();
    DefaultPreferences(&prefs_);
    layout_ = MakeStorageLayout((dir_ / "sites").c_str(), "/p/news.qvl", TStorageMode::smShort, dir_ / "tmp");
  }

  std::unique_ptr<CrawlSession> Session(int connections, bool workers) {
    auto session =
        std::make_unique<CrawlSession>(CopyProject(*project_), prefs_, host_, host_.control, layout_);
    session->maxConnections = connections;
    if (workers) session->scanWorkers = std::make_unique<WorkPool>(0, nullptr);
    return session;
  }

  ScratchDir dir_;
  std::unique_ptr<TProject> project_;
  TPreferences prefs_;
  StorageLayout layout_;
  FakeCrawlHost host_;
};

TEST_F(SlotParkingTest, AScanningSlotLeavesItsRowAndTakesItsTurnAndTemporaryFileAlong) {
  auto session = Session(2, true);
  CrawlSession& crawl = *session;
  crawl.slots[0].state = SlotState::Transfer;
  crawl.slots[1].state = SlotState::Scan;
  crawl.slots[1].queued.url = "http://h.example/b.htm";
  crawl.linkTurns = {1};

  ASSERT_EQ(ParkScanningSlot(crawl, 2), 1);
  EXPECT_FALSE(IsBusy(crawl.slots[1]));
  EXPECT_EQ(crawl.slots[1].index, 1);
  const ConnectionSlot* parked = crawl.slots.Find(kSlotCount);
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(parked->queued.url, "http://h.example/b.htm");
  EXPECT_EQ(parked->index, kSlotCount);
  EXPECT_EQ(parked->temporary, 1);
  EXPECT_NE(crawl.slots[1].temporary, 1);
  EXPECT_EQ(crawl.linkTurns, std::deque<int>{kSlotCount});
  EXPECT_TRUE(AnyParked(crawl.slots));

  // The second place; then every place (one for each connection) is taken.
  crawl.slots[1].state = SlotState::Scan;
  crawl.linkTurns.push_back(1);
  ASSERT_EQ(ParkScanningSlot(crawl, 2), 1);
  EXPECT_EQ(crawl.linkTurns, (std::deque<int>{kSlotCount, kSlotCount + 1}));
  crawl.slots[1].state = SlotState::Scan;
  EXPECT_EQ(ParkScanningSlot(crawl, 2), -1);
  EXPECT_EQ(crawl.slots[1].state, SlotState::Scan);
}

TEST_F(SlotParkingTest, NothingIsParkedWithoutWorkersOrPastTheConnections) {
  struct Case {
    const char* what;
    int connections;
    bool workers;
    int scanningRow;
  };
  const Case cases[] = {
      {"no workers", 2, false, 0},
      {"a row past the connections the user now allows", 1, true, 1},
      {"no row scans", 2, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = Session(c.connections, c.workers);
    session->slots[0].state = SlotState::Transfer;
    session->slots[1].state = SlotState::Transfer;
    if (c.scanningRow >= 0) session->slots[c.scanningRow].state = SlotState::Scan;
    EXPECT_EQ(ParkScanningSlot(*session, 2), -1);
    EXPECT_FALSE(AnyParked(session->slots));
  }
}

}  // namespace
}  // namespace qvl
