// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/progress_event.h"
#include "net/socket.h"
#include "socket_test_helpers.h"

namespace qvl {
namespace {

using testing_support::FakeClock;
using testing_support::FakeSocketIo;
using testing_support::StepUntilSettled;

struct TimeoutCase {
  std::uint32_t timeout;
  bool inForce;
  std::uint32_t elapsed;
  bool timedOut;
};

TEST(NetSettingsTest, TimedOutSinceComparesStrictlyAndOnlyWhenInForce) {
  // The limit itself is still in time: with 1000, an elapsed 1000 passes and 1001 does not. A zero
  // time-out in force therefore ends at the first tick after the start, while one not in force
  // never ends the wait.
  const TimeoutCase cases[] = {
      {0, true, 0, false},      {0, true, 1, true},           {1000, true, 1000, false},
      {1000, true, 1001, true}, {1000, false, 999999, false}, {0, false, 5, false},
  };
  for (const TimeoutCase& c : cases) {
    NetSettings settings;
    FakeClock clock;
    settings.clock = &clock;
    SetNetTimeout(settings, c.timeout, c.inForce);
    std::uint32_t start = clock.now;
    clock.now += c.elapsed;
    EXPECT_EQ(TimedOutSince(settings, start), c.timedOut)
        << "timeout " << c.timeout << " in force " << c.inForce << " elapsed " << c.elapsed;
  }
}

TEST(NetSettingsTest, TimeoutSurvivesTickWrapAround) {
  NetSettings settings;
  FakeClock clock;
  settings.clock = &clock;
  SetNetTimeout(settings, 100, true);
  clock.now = 30;  // 80 ms after the tick below, across the wrap
  // The start tick is 50 below the wrap, so at 30 the unsigned difference is 30 + 50 = 80, within
  // the limit of 100. At 60 it is 110 and the time is over. Comparing the ticks directly instead
  // of their difference would break here.
  EXPECT_FALSE(TimedOutSince(settings, 0xFFFFFFFFu - 49));
  clock.now = 60;
  EXPECT_TRUE(TimedOutSince(settings, 0xFFFFFFFFu - 49));
}

class RealConnectTest : public ::testing::Test {
 protected:
  RealConnectTest() {
    settings_.clock = &clock_;  // frozen: nothing here may end by time-out
    SetNetTimeout(settings_, 60000, true);
    net_.settings = &settings_;
    net_.io = &SystemSocketIo();
  }

  FakeClock clock_;
  NetSettings settings_;
  NetContext net_;
};

TEST_F(RealConnectTest, ConnectsToLoopbackReportingEachStatus) {
  testing_support::LoopbackListener listener;
  ProgressEvent progress;
  std::vector<std::pair<ProgressStatus, std::string>> reports;
  progress.callback = [&](ProgressEvent& p) { reports.emplace_back(p.status, p.text ? p.text : ""); };
  NetConnection connection;
  StartConnect(connection, net_, "127.0.0.1", listener.Port(), &progress);

  ASSERT_EQ(StepUntilSettled([&] { return ConnectStep(connection); }), StepResult::Complete);
  EXPECT_GE(connection.socket, 0);
  EXPECT_EQ(connection.state, ConnectionState::csConnected);
  EXPECT_EQ(progress.port, listener.Port());
  EXPECT_THAT(reports, ::testing::ElementsAre(
                           std::pair<ProgressStatus, std::string>(ProgressStatus::psResolving, "127.0.0.1"),
                           std::pair<ProgressStatus, std::string>(ProgressStatus::psConnecting, "127.0.0.1"),
                           std::pair<ProgressStatus, std::string>(ProgressStatus::psConnected, "127.0.0.1")));
  int accepted = listener.Accept();
  EXPECT_GE(accepted, 0);
  ::close(accepted);
  // Connected is final: a further step neither reports nor changes anything.
  EXPECT_EQ(ConnectStep(connection), StepResult::Complete);
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(RealConnectTest, RefusedConnectionFailsAtOnceNotAfterTimeout) {
  NetConnection connection;
  StartConnect(connection, net_, "127.0.0.1", testing_support::ClosedLoopbackPort(), nullptr);
  // The clock never moves, so only the refusal itself can end the wait.
  EXPECT_EQ(StepUntilSettled([&] { return ConnectStep(connection); }), StepResult::Failed);
  EXPECT_EQ(connection.socket, kNoSocket);
  EXPECT_EQ(connection.state, ConnectionState::csFailed);
}

TEST_F(RealConnectTest, ConfigureSocketAppliesTheOptionTable) {
  int s = SystemSocketIo().Open(AF_INET).socket;
  ASSERT_GE(s, 0);
  EXPECT_TRUE(ConfigureSocket(s));
  linger hardClose{};
  socklen_t length = sizeof hardClose;
  ASSERT_EQ(::getsockopt(s, SOL_SOCKET, SO_LINGER, &hardClose, &length), 0);
  EXPECT_EQ(hardClose.l_onoff, 1);
  EXPECT_EQ(hardClose.l_linger, 0);
  int value = -1;
  length = sizeof value;
  ::getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &value, &length);
  EXPECT_EQ(value, 0);
  ::getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &value, &length);
  EXPECT_EQ(value, 0);
  ::getsockopt(s, SOL_SOCKET, SO_RCVBUF, &value, &length);
  EXPECT_GE(value, 8192);  // the kernel doubles what it is given
  EXPECT_LT(value, 65536);
  SystemSocketIo().Close(s);
}

TEST_F(RealConnectTest, PollsReportErrorForADescriptorThatIsNotOpen) {
  int s = SystemSocketIo().Open(AF_INET).socket;
  ASSERT_GE(s, 0);
  SystemSocketIo().Close(s);
  EXPECT_EQ(PollReadable(s), -1);
  EXPECT_EQ(PollWritable(s), -1);
}

class FakeConnectTest : public ::testing::Test {
 protected:
  FakeConnectTest() {
    settings_.clock = &clock_;
    SetNetTimeout(settings_, 1000, true);
    net_.settings = &settings_;
    net_.io = &io_;
  }

  // Numeric host: resolving ends at the first step, creating at the second.
  void StartPending(NetConnection& connection) {
    StartConnect(connection, net_, "10.1.2.3", 8080, nullptr);
    ASSERT_EQ(ConnectStep(connection), StepResult::Again);
    ASSERT_EQ(ConnectStep(connection), StepResult::Again);
    ASSERT_EQ(connection.state, ConnectionState::csWaiting);
  }

  FakeClock clock_;
  NetSettings settings_;
  FakeSocketIo io_;
  NetContext net_;
};

TEST_F(FakeConnectTest, FillsThePeerAddressInNetworkOrder) {
  NetConnection connection;
  StartPending(connection);
  EXPECT_EQ(io_.connectedTo.sin_family, AF_INET);
  EXPECT_EQ(ntohs(io_.connectedTo.sin_port), 8080);
  EXPECT_EQ(ntohl(io_.connectedTo.sin_addr.s_addr), 0x0A010203u);
}

TEST_F(FakeConnectTest, PortsOutsideSixteenBitsFailWithoutConnecting) {
  // Cut to sixteen bits, 65536 + 8080 would become 8080 and -1 would become 65535, both usable
  // ports, so the range must be checked before the conversion.
  for (int port : {0, 65536, 65536 + 8080, -1}) {
    NetConnection connection;
    StartConnect(connection, net_, "10.1.2.3", port, nullptr);
    StepResult result = StepResult::Again;
    // The test does not fix which step refuses the port, only that one of the first three does.
    for (int i = 0; i < 3 && result == StepResult::Again; ++i) result = ConnectStep(connection);
    EXPECT_EQ(result, StepResult::Failed) << port;
    EXPECT_EQ(io_.connectedTo.sin_port, 0) << port << ": nothing was connected to";
  }
}

TEST_F(FakeConnectTest, CancelWhileConnectIsPendingFailsAndClosesTheSocket) {
  NetConnection connection;
  StartPending(connection);
  SetNetCancel(settings_, true);
  EXPECT_EQ(ConnectStep(connection), StepResult::Failed);
  EXPECT_EQ(connection.socket, kNoSocket);
  // 42 is the descriptor the fake hands out. The list must hold it exactly once: missing would be
  // a leak, twice a double close.
  EXPECT_THAT(io_.closed, ::testing::ElementsAre(42));
}

TEST_F(FakeConnectTest, PendingConnectEndsWhenTheTimeoutHasPassed) {
  NetConnection connection;
  StartPending(connection);
  // The clock has not moved since the start, so this is exactly the limit of 1000 and still in
  // time; one more tick makes 1001.
  clock_.now += 1000;
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);
  clock_.now += 1;
  EXPECT_EQ(ConnectStep(connection), StepResult::Failed);
  EXPECT_THAT(io_.closed, ::testing::ElementsAre(42));
}

TEST_F(FakeConnectTest, WritableWithAPendingErrorIsAFailure) {
  NetConnection connection;
  StartPending(connection);
  // A socket also turns writable when its connect has failed, so being writable is not enough and
  // the pending error must be asked for.
  io_.writable = 1;
  io_.connectFailed = true;
  EXPECT_EQ(ConnectStep(connection), StepResult::Failed);
  EXPECT_THAT(io_.closed, ::testing::ElementsAre(42));
}

TEST_F(FakeConnectTest, SocketCreationFailureIsRetriedUntilCancelled) {
  io_.openFailures = 2;
  NetConnection connection;
  StartConnect(connection, net_, "10.1.2.3", 80, nullptr);
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);  // resolved
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);
  EXPECT_EQ(connection.state, ConnectionState::csCreating);
  io_.openFailures = 1;
  SetNetCancel(settings_, true);
  EXPECT_EQ(ConnectStep(connection), StepResult::Failed);
  EXPECT_TRUE(io_.closed.empty());
}

TEST_F(FakeConnectTest, AFamilyTheSystemLacksIsNotRetried) {
  io_.openFailures = 1;
  io_.openError = EAFNOSUPPORT;
  NetConnection connection;
  StartConnect(connection, net_, "10.1.2.3", 80, nullptr);
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);  // resolved
  // The only address: the connection fails instead of waiting for a socket.
  EXPECT_EQ(ConnectStep(connection), StepResult::Failed);
}

TEST_F(FakeConnectTest, OptionFailureFailsTheConnectionAndClosesTheSocket) {
  // The fake opens the socket and only then fails its options, so the failing step already owns a
  // descriptor.
  io_.configureOk = false;
  NetConnection connection;
  StartConnect(connection, net_, "10.1.2.3", 80, nullptr);
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);
  EXPECT_EQ(ConnectStep(connection), StepResult::Failed);
  EXPECT_THAT(io_.closed, ::testing::ElementsAre(42));
}

TEST_F(FakeConnectTest, ImmediateConnectAndImmediateRefusal) {
  io_.connectOutcome = ConnectOutcome::coConnected;
  NetConnection connected;
  StartConnect(connected, net_, "10.1.2.3", 80, nullptr);
  ASSERT_EQ(ConnectStep(connected), StepResult::Again);  // resolved
  EXPECT_EQ(ConnectStep(connected), StepResult::Complete);
  EXPECT_STREQ(connected.peerText, "10.1.2.3");

  io_.connectOutcome = ConnectOutcome::coFailed;
  NetConnection refused;
  StartConnect(refused, net_, "10.1.2.3", 80, nullptr);
  ASSERT_EQ(ConnectStep(refused), StepResult::Again);  // resolved
  EXPECT_EQ(ConnectStep(refused), StepResult::Failed);
  EXPECT_EQ(refused.socket, kNoSocket);
}

TEST_F(FakeConnectTest, DestroyingAnOpenConnectionClosesItsSocket) {
  {
    NetConnection connection;
    StartPending(connection);
  }
  // Leaving the inner block runs the destructor, the only thing here that can close the socket.
  // The fake is a fixture member and so is still alive then.
  EXPECT_THAT(io_.closed, ::testing::ElementsAre(42));
}

}  // namespace
}  // namespace qvl
