// SPDX-License-Identifier: GPL-3.0-or-later
// The data steps against a real loopback peer: headers by peeking or by
// reading, body left on the socket, peer closing early, silent peers and
// sending in pieces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/socket.h"
#include "socket_test_helpers.h"

namespace qvl {
namespace {

using testing_support::FakeClock;
using testing_support::SendAll;
using testing_support::StepUntilSettled;

// A connected pair: our non-blocking socket and the peer's blocking one.
class LoopbackStepTest : public ::testing::Test {
 protected:
  // Connects fully before accepting. The kernel finishes a loopback connection on behalf of the
  // listener, so Accept finds it waiting and does not block.
  void SetUp() override {
    settings_.clock = &clock_;
    SetNetTimeout(settings_, 1000, true);
    net_.settings = &settings_;
    net_.io = &SystemSocketIo();
    StartConnect(connection_, net_, "127.0.0.1", listener_.Port(), nullptr);
    ASSERT_EQ(StepUntilSettled([&] { return ConnectStep(connection_); }), StepResult::Complete);
    peer_ = listener_.Accept();
    ASSERT_GE(peer_, 0);
    lastActivity_ = clock_.now;
  }
  void TearDown() override { ClosePeer(); }

  void ClosePeer() {
    // Setting peer_ to -1 lets a test close the peer early and TearDown call this again. Closing
    // the old number twice could hit a descriptor opened in between.
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }

  // Peeks for the header and takes it off the socket only when its end is found. header_, seen_
  // and lastActivity_ carry the progress from one call to the next, so they must not be reset
  // halfway.
  StepResult HeaderStep() {
    return ReceiveHeaderStep(net_, connection_.socket, header_, sizeof header_, seen_, kReceivePiece,
                             testing_support::FindCrlfCrlf, lastActivity_);
  }

  // Takes bytes off the socket as they come, so it may also get the start of the body; extra_
  // counts those bytes.
  StepResult ReadStep() {
    return ReadHeaderStep(net_, connection_.socket, header_, sizeof header_, seen_, extra_, kReceivePiece,
                          testing_support::FindCrlfCrlf, lastActivity_);
  }

  // Reads what is left on our socket until the peer has closed.
  std::string DrainBody() {
    // Without the close the loop below would not end. Bytes already sent remain readable after it.
    ClosePeer();
    char buffer[256];
    int filled = 0;
    std::string body;
    for (;;) {
      filled = 0;
      const StepResult r = StepUntilSettled([&] {
        const StepResult step = ReceiveStep(net_, connection_.socket, buffer, sizeof buffer, filled,
                                            kReceivePiece, lastActivity_);
        // ReceiveStep answers Again until the buffer is full. A short body never fills 256 bytes,
        // so any bytes gained count as a finished round here.
        return filled > 0 && step == StepResult::Again ? StepResult::Complete : step;
      });
      // Appended before the result is looked at, because the step that reports the close may have
      // brought the last bytes with it.
      body.append(buffer, static_cast<std::size_t>(filled));
      if (r != StepResult::Complete) return body;
    }
  }

  FakeClock clock_;
  NetSettings settings_;
  NetContext net_;
  testing_support::LoopbackListener listener_;
  NetConnection connection_;
  int peer_ = -1;
  char header_[4096];
  int seen_ = 0;
  int extra_ = 0;
  std::uint32_t lastActivity_ = 0;
};

TEST_F(LoopbackStepTest, HeaderInPiecesIsFoundAtTheLastPieceAndLeavesTheBody) {
  SendAll(peer_, "HTTP/1.0 200 OK\r\nContent-Le");
  // Whatever has arrived, no end can be found yet.
  EXPECT_EQ(HeaderStep(), StepResult::Again);
  SendAll(peer_, "ngth: 5\r\n");
  EXPECT_EQ(HeaderStep(), StepResult::Again);
  SendAll(peer_, "\r\nhello");
  ASSERT_EQ(StepUntilSettled([&] { return HeaderStep(); }), StepResult::Complete);
  // The comparison also proves that the step puts a null byte right after the header, since
  // "hello" was already waiting behind it.
  EXPECT_STREQ(header_, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n");
  EXPECT_EQ(DrainBody(), "hello");
}

TEST_F(LoopbackStepTest, ReadHeaderTakesTheBytesAndKeepsWhatFollowsBehindTheTerminator) {
  SendAll(peer_, "HTTP/1.1 200 OK\r\nContent-Le");
  EXPECT_EQ(ReadStep(), StepResult::Again);
  SendAll(peer_, "ngth: 5\r\n");
  // The first piece is 17 + 10 = 27 bytes, so more than 27 means the second piece has begun to
  // arrive. Waiting for that keeps the end of the header in a later read.
  EXPECT_EQ(StepUntilSettled([&] { return seen_ > 27 ? StepResult::Complete : ReadStep(); }),
            StepResult::Complete);
  SendAll(peer_, "\r\nhel");
  ASSERT_EQ(StepUntilSettled([&] { return ReadStep(); }), StepResult::Complete);
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
  EXPECT_EQ(std::string(header_), header);
  ASSERT_EQ(extra_, 3);
  // The header is 38 bytes, its null byte sits at index 38 and the three extra bytes follow from
  // index 39. A caller has to skip that null byte to reach the body.
  EXPECT_EQ(std::string(header_ + header.size() + 1, 3), "hel");
  SendAll(peer_, "lo");
  EXPECT_EQ(DrainBody(), "lo") << "only what came after stays on the socket";
}

TEST_F(LoopbackStepTest, ReadHeaderEndsAtAClose) {
  SendAll(peer_, "HTTP/1.1 200 OK\r\nServer: x");
  ClosePeer();
  EXPECT_EQ(StepUntilSettled([&] { return ReadStep(); }), StepResult::PeerClosed);
  // Though no end was found, the buffer is terminated and can be read as text.
  EXPECT_STREQ(header_, "HTTP/1.1 200 OK\r\nServer: x");
}

TEST_F(LoopbackStepTest, ReadHeaderFailsAHeaderWithoutEndInsideTheBuffer) {
  // 17 + 10 + 5000 = 5027 bytes, more than the 4096 of header_. The step must fail, as waiting for
  // more could never help.
  SendAll(peer_, "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(5000, 'a'));
  EXPECT_EQ(StepUntilSettled([&] { return ReadStep(); }), StepResult::Failed);
}

TEST_F(LoopbackStepTest, PeerClosingBeforeSendingGivesAnEmptyHeader) {
  // Old text with its null byte, so the empty string checked below can only come from the step
  // itself.
  std::memcpy(header_, "stale", 6);
  ClosePeer();
  EXPECT_EQ(StepUntilSettled([&] { return HeaderStep(); }), StepResult::PeerClosed);
  EXPECT_STREQ(header_, "");
}

TEST_F(LoopbackStepTest, PeerClosingInsideTheHeaderLeavesThePartInTheBuffer) {
  SendAll(peer_, "HTTP/1.0 200 OK\r\nServer: x");
  ClosePeer();
  EXPECT_EQ(StepUntilSettled([&] { return HeaderStep(); }), StepResult::PeerClosed);
  // Peeked bytes are copied into the buffer even when the header never ends, so the part can still
  // be shown.
  EXPECT_STREQ(header_, "HTTP/1.0 200 OK\r\nServer: x");
}

TEST_F(LoopbackStepTest, SilentPeerFailsTheHeaderOnceTheTimeoutHasPassed) {
  SendAll(peer_, "HTTP/1.0 200 OK\r\n");
  clock_.now += 900;
  // The new bytes renew the activity tick.
  ASSERT_EQ(StepUntilSettled([&] { return seen_ > 0 ? StepResult::Complete : HeaderStep(); }),
            StepResult::Complete);
  // The tick was renewed at 900, so this is 1000 after it and still in time. Counted from the
  // start it would be 1900 and the step would already fail.
  clock_.now += 1000;
  EXPECT_EQ(HeaderStep(), StepResult::Again);
  clock_.now += 1;
  EXPECT_EQ(HeaderStep(), StepResult::Failed);
}

TEST_F(LoopbackStepTest, HeaderWithoutEndInsideTheBufferFails) {
  // The same 5027 bytes as in the reading variant. Here they stay on the socket, but the peek
  // cannot see past the buffer either.
  SendAll(peer_, "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(5000, 'a'));
  EXPECT_EQ(StepUntilSettled([&] { return HeaderStep(); }), StepResult::Failed);
}

TEST_F(LoopbackStepTest, ReceiveStepFillsToTheLimitThenReportsTheClose) {
  SendAll(peer_, "0123456789");
  char buffer[16];
  int filled = 0;
  EXPECT_EQ(StepUntilSettled([&] {
              // The limit is 4 although the buffer has room for 16, so "456789" must stay on the
              // socket for the second half.
              return ReceiveStep(net_, connection_.socket, buffer, 4, filled, kReceivePiece, lastActivity_);
            }),
            StepResult::Complete);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // A full buffer is complete at once, without touching the socket.
  EXPECT_EQ(ReceiveStep(net_, connection_.socket, buffer, 4, filled, kReceivePiece, lastActivity_),
            StepResult::Complete);
  filled = 0;
  ClosePeer();
  const StepResult r = StepUntilSettled([&] {
    const StepResult step =
        ReceiveStep(net_, connection_.socket, buffer, 16, filled, kReceivePiece, lastActivity_);
    // Complete is turned into Again so that only the close or a failure ends the wait. The six
    // bytes cannot fill the limit of 16, and filled keeps its count across the calls.
    return step == StepResult::Complete ? StepResult::Again : step;
  });
  EXPECT_EQ(r, StepResult::PeerClosed);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(filled)), "456789");
}

TEST_F(LoopbackStepTest, SendWaitsForAPeerThatDoesNotReadAndThenCompletes) {
  const std::string request(2000000, 'r');
  int sent = 0;
  const StepResult first = SendStep(net_, connection_.socket, request.data(),
                                    static_cast<int>(request.size()), sent, kSendPiece, lastActivity_);
  // Far more than the socket buffers hold: the step stops when they are full.
  EXPECT_EQ(first, StepResult::Again);
  // Part of the request went out, and sent tells the next call where to go on.
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int>(request.size()));
  std::string received;
  StepResult r = StepResult::Again;
  while (r == StepResult::Again) {
    char buffer[65536];
    // One thread plays both sides, so the peer must not block here: with nothing to read it would
    // never get to the send that brings more.
    ssize_t n = ::recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    r = SendStep(net_, connection_.socket, request.data(), static_cast<int>(request.size()), sent, kSendPiece,
                 lastActivity_);
    // Polling no descriptors is a sleep of one millisecond, which keeps the loop from spinning
    // while nothing arrives.
    if (n <= 0) ::poll(nullptr, 0, 1);
  }
  EXPECT_EQ(r, StepResult::Complete);
  // Complete means only that the kernel has taken all bytes, so the rest is still on its way.
  // Blocking is fine now, as nothing is left to send.
  while (received.size() < request.size()) {
    char buffer[65536];
    ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, request);
}

TEST_F(LoopbackStepTest, SendToAPeerThatHasGoneFailsWithoutASignal) {
  ClosePeer();
  const std::string request(100000, 'r');
  int sent = 0;
  // The first send may still succeed, since the kernel learns that the peer is gone only from its
  // answer. The steps are therefore repeated until one fails.
  const StepResult r = StepUntilSettled([&] {
    return SendStep(net_, connection_.socket, request.data(), static_cast<int>(request.size()), sent,
                    kSendPiece, lastActivity_);
  });
  EXPECT_EQ(r, StepResult::Failed);  // and the process is still here: no SIGPIPE
}

TEST_F(LoopbackStepTest, EveryStepFailsOnceCancelled) {
  SendAll(peer_, "HTTP/1.0 200 OK\r\n\r\n");
  // A complete header is already waiting and the socket can be written, so only a check for
  // cancelling made before any work gives these results.
  SetNetCancel(settings_, true);
  char buffer[16];
  int filled = 0;
  int sent = 0;
  EXPECT_EQ(HeaderStep(), StepResult::Failed);
  EXPECT_EQ(ReceiveStep(net_, connection_.socket, buffer, 16, filled, kReceivePiece, lastActivity_),
            StepResult::Failed);
  EXPECT_EQ(SendStep(net_, connection_.socket, "x", 1, sent, kSendPiece, lastActivity_), StepResult::Failed);
  EXPECT_EQ(sent, 0);
}

// One row for each way a single header step can end with a scripted socket. A limit of -1 leaves
// the take unlimited.
TEST(FakeHeaderTest, SocketErrorsAndShortTakesFailTheHeaderStep) {
  struct Case {
    const char* name;
    int readable;
    bool receiveError;
    long takeLimit;
    StepResult expected;
  } cases[] = {
      {"poll error", -1, false, -1, StepResult::Failed},
      {"not readable yet", 0, false, -1, StepResult::Again},
      {"receive error", 1, true, -1, StepResult::Failed},
      {"header taken short", 1, false, 10, StepResult::Failed},
      {"header taken whole", 1, false, -1, StepResult::Complete},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    NetSettings settings;
    settings.clock = &clock;
    testing_support::FakeSocketIo io;
    io.readable = c.readable;
    io.receiveError = c.receiveError;
    io.takeLimit = c.takeLimit;
    io.incoming = "HTTP/1.0 200 OK\r\n\r\nbody";
    // The last two members are null: the header step needs only settings and a socket layer.
    NetContext net{&settings, &io, nullptr, nullptr};
    char buffer[64];
    int seen = 0;
    std::uint32_t last = clock.now;
    EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece,
                                testing_support::FindCrlfCrlf, last),
              c.expected)
        << c.name;
    if (c.expected == StepResult::Complete) {
      EXPECT_STREQ(buffer, "HTTP/1.0 200 OK\r\n\r\n");
      // The take must stop at the end of the header, leaving the body for ReceiveStep.
      EXPECT_EQ(io.incoming, "body");
    }
  }
}

// Shared by the whole file, so a test that counts must set it to zero first.
int finderCalls = 0;
int CountingFinder(const char* bytes, int count) {
  ++finderCalls;
  return testing_support::FindCrlfCrlf(bytes, count);
}

// A slow peer keeps a partial header waiting for many passes; only new bytes
// are worth searching.
TEST(FakeHeaderTest, WaitingBytesAreSearchedOnlyWhenMoreHaveArrived) {
  FakeClock clock;
  NetSettings settings;
  settings.clock = &clock;
  testing_support::FakeSocketIo io;
  io.readable = 1;
  io.incoming = "HTTP/1.0 200 OK\r\n";
  NetContext net{&settings, &io, nullptr, nullptr};
  char buffer[64];
  int seen = 0;
  std::uint32_t last = clock.now;
  finderCalls = 0;
  // The same 17 bytes wait in all three passes. The first pass searches them and records them in
  // seen; the other two find nothing new and skip the search.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece, CountingFinder, last),
              StepResult::Again);
  }
  EXPECT_EQ(finderCalls, 1);
  // No bytes are added, so the step has to ask about the close even when it skips the search, or
  // it would wait until the time-out.
  io.peerShutDown = true;
  EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece, CountingFinder, last),
            StepResult::PeerClosed)
      << "the close is still seen without a new search";
  EXPECT_STREQ(buffer, "HTTP/1.0 200 OK\r\n");

  // The rest of the header and the close land between the peek and the
  // question whether the peer closed: the header is still read whole.
  io.peerShutDown = false;
  io.incoming = "HTTP/1.0 200 OK\r\n";
  io.arrivesWithClose = "A: 1\r\n\r\nbody";
  // A new header begins, so the count of searched bytes starts over; the old one would make the
  // same 17 bytes look searched already.
  seen = 0;
  EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece, CountingFinder, last),
            StepResult::Again);
  // Completing here shows that a close must lead to one more look at the socket before the header
  // is given up as cut short.
  EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece, CountingFinder, last),
            StepResult::Complete);
  EXPECT_STREQ(buffer, "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n");
  EXPECT_EQ(io.incoming, "body");

  io.peerShutDown = false;
  io.incoming = "HTTP/1.0 200 OK\r\n";
  seen = 0;
  EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece, CountingFinder, last),
            StepResult::Again);
  // The end of the header lies half in the old bytes and half in the new ones. Searching only what
  // has just arrived would miss it.
  io.incoming += "\r\nbody";
  EXPECT_EQ(ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, kReceivePiece, CountingFinder, last),
            StepResult::Complete);
  EXPECT_EQ(io.incoming, "body");
}

TEST(FakeSendTest, SendsInPiecesAsFarAsTheSocketAccepts) {
  FakeClock clock;
  NetSettings settings;
  settings.clock = &clock;
  testing_support::FakeSocketIo io;
  io.writable = 1;
  NetContext net{&settings, &io, nullptr, nullptr};
  const std::string request(1300, 'q');
  std::uint32_t last = clock.now;

  int sent = 0;
  EXPECT_EQ(SendStep(net, 7, request.data(), 1300, sent, kSendPiece, last), StepResult::Complete);
  // 1300 = 512 + 512 + 276: whole pieces first, then the rest, all within one step because the
  // socket never refuses.
  EXPECT_THAT(io.sendSizes, ::testing::ElementsAre(512, 512, 276));

  // A socket that takes 700 bytes and then is full: two calls.
  io.sendSizes.clear();
  io.sendBudget = 700;
  sent = 0;
  EXPECT_EQ(SendStep(net, 7, request.data(), 1300, sent, kSendPiece, last), StepResult::Again);
  // 700 = 512 + 188. Only accepted bytes are counted, so nothing is skipped or sent twice later.
  EXPECT_EQ(sent, 700);
  // A budget of -1 lifts the limit. The 600 bytes left then go as 512 + 88, starting from sent and
  // not from a piece boundary.
  io.sendBudget = -1;
  EXPECT_EQ(SendStep(net, 7, request.data(), 1300, sent, kSendPiece, last), StepResult::Complete);
  EXPECT_THAT(io.sendSizes, ::testing::ElementsAre(512, 188, 512, 88));
  // The fake keeps the bytes of both rounds: two full requests of 1300.
  EXPECT_EQ(io.sent.size(), 2600u);
}

}  // namespace
}  // namespace qvl
