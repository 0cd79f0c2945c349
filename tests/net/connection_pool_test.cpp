// SPDX-License-Identifier: GPL-3.0-or-later
// A busy host's holds on a clock the test moves: one hold at a time, the
// shortest wins, and all of them together stay within the host's budget.
#include "net/connection_pool.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "socket_test_helpers.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

class HoldTest : public ::testing::Test {
 protected:
  HoldTest() { harness.settings.clock = &clock; }
  testing_support::NetHarness harness;
  testing_support::FakeClock clock;
  ConnectionPool pool{harness.net};
  const std::string key = ConnectionPool::KeyOf("h", 80);
};

TEST_F(HoldTest, OneHoldAtATimeAndTheShortestWins) {
  ASSERT_TRUE(pool.HoldHost(key, 60000));
  EXPECT_EQ(pool.HoldLeft(key), 60000u);
  ASSERT_TRUE(pool.HoldHost(key, 2000)) << "a shorter wait replaces the longer one";
  EXPECT_EQ(pool.HoldLeft(key), 2000u);
  ASSERT_TRUE(pool.HoldHost(key, 90000)) << "a longer one never stacks behind it";
  EXPECT_EQ(pool.HoldLeft(key), 2000u);
  int socket = 0;
  EXPECT_EQ(pool.Acquire(key, false, socket), PoolGrant::Wait);
  EXPECT_EQ(pool.HoldLeft(ConnectionPool::KeyOf("other", 80)), 0u) << "only the host that asked is held";
  clock.now += 2000;
  EXPECT_EQ(pool.HoldLeft(key), 0u);
  EXPECT_EQ(pool.Acquire(key, false, socket), PoolGrant::Open);
  pool.Release(key, kNoSocket, false);
}

TEST_F(HoldTest, AHostIsWaitedForAtMostItsBudget) {
  ASSERT_TRUE(pool.HoldHost(key, 120000));
  // The time a shorter hold spares is not counted.
  ASSERT_TRUE(pool.HoldHost(key, 30000));
  clock.now += 30000;
  ASSERT_TRUE(pool.HoldHost(key, 120000));
  EXPECT_EQ(pool.HoldLeft(key), 120000u);
  clock.now += 120000;
  // 150 s waited: what is left of the three minutes, and then no more.
  ASSERT_TRUE(pool.HoldHost(key, 120000));
  EXPECT_EQ(pool.HoldLeft(key), kMaxHostWaitMs - 150000);
  clock.now += kMaxHostWaitMs - 150000;
  EXPECT_FALSE(pool.HoldHost(key, 1000));
  EXPECT_EQ(pool.HoldLeft(key), 0u);
  EXPECT_TRUE(pool.HoldHost(ConnectionPool::KeyOf("other", 80), 1000)) << "each host has its own budget";
}

// A browser's requests take uses of a host's limit with no socket of ours:
// they and our connections share it, an idle connection of ours makes way,
// and a held host grants neither.
TEST(PoolUses, ABrowsersUsesShareTheHostsLimit) {
  testing_support::NetHarness harness;
  PoolLimits limits;
  limits.perHost = 2;
  ConnectionPool pool(harness.net, limits);
  const std::string key = ConnectionPool::KeyOf("h", 80);
  int socket = kNoSocket;
  ASSERT_EQ(pool.Acquire(key, false, socket), PoolGrant::Open);
  ASSERT_TRUE(pool.AcquireUse(key));
  EXPECT_FALSE(pool.AcquireUse(key));
  EXPECT_EQ(pool.Acquire(key, false, socket), PoolGrant::Wait);
  EXPECT_TRUE(pool.AcquireUse(ConnectionPool::KeyOf("other", 80))) << "each host has its own limit";
  pool.Release(key, kNoSocket, false);
  ASSERT_EQ(pool.Acquire(key, false, socket), PoolGrant::Open);
  // One of ours goes idle: it still holds a place at the server, so a use
  // that needs the place closes it.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  pool.Release(key, pair[0], true);
  ASSERT_TRUE(pool.AcquireUse(key));
  char byte = 0;
  EXPECT_EQ(::read(pair[1], &byte, 1), 0) << "the idle connection was closed";
  ::close(pair[1]);
  pool.Release(key, kNoSocket, false);
  ASSERT_TRUE(pool.HoldHost(key, 1000));
  EXPECT_FALSE(pool.AcquireUse(key));
}

}  // namespace
}  // namespace qvl
