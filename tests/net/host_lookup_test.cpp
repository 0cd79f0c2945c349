// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/host_lookup.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/host_cache.h"
#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/resolver.h"
#include "net/socket.h"
#include "platform/wake_signal.h"
#include "socket_test_helpers.h"

namespace qvl {
namespace {

// Answers only when the test says so, in whatever order it likes.
class FakeResolver final : public Resolver {
 public:
  // A refusal returns 0 before the name is recorded or a number is used up. So names holds just
  // the accepted requests, and their numbers run 1, 2, 3 in the order asked, which lets tests
  // write Answer(1, ...) without reading the number back.
  std::uint32_t Begin(const char* name) override {
    if (refuse) return 0;
    names.emplace_back(name);
    return ++lastRequest;
  }
  // Hands over one reply per call, oldest first. The request number is not checked, so a reply to
  // a cancelled or reset request still reaches the slots, which must reject it themselves.
  bool TakeReply(ResolverReply& reply) override {
    if (replies.empty()) return false;
    reply = replies.front();
    replies.pop_front();
    return true;
  }
  void Cancel(std::uint32_t request) override { cancelled.push_back(request); }

  void Answer(std::uint32_t request, std::uint32_t address) { replies.push_back({request, 0, address, {}}); }
  void Fail(std::uint32_t request) { replies.push_back({request, -2, 0, {}}); }
  void AnswerList(std::uint32_t request, const AddressList& addresses) {
    replies.push_back({request, 0, 0, addresses});
  }

  bool refuse = false;
  std::uint32_t lastRequest = 0;
  std::vector<std::string> names;
  std::deque<ResolverReply> replies;
  std::vector<std::uint32_t> cancelled;
};

class HostLookupTest : public ::testing::Test {
 protected:
  HostLookupTest() : slots_(resolver_) {
    net_.settings = &settings_;
    net_.lookups = &slots_;
    net_.cache = &cache_;
  }

  NetSettings settings_;
  FakeResolver resolver_;
  // Declared after resolver_: members are destroyed in reverse order, and the slots cancel their
  // pending requests on the resolver when they go, so it must still exist then.
  LookupSlots slots_;
  HostCache cache_;
  NetContext net_;
};

struct NumericCase {
  const char* name;
  bool numeric;
};

TEST(IsNumericHostTest, TestsTheCharacterAfterTheLastDot) {
  // With no dot the first character decides: "9lives" is numeric, "localhost" is not. Anything but
  // a letter counts, even nothing at all, as in "name." and the empty string. A true result is
  // thus a hint, not proof that the name is an address.
  const NumericCase cases[] = {
      {"10.0.0.1", true}, {"12", true},         {"localhost", false}, {"www.example.com", false},
      {"name.123", true}, {"name.", true},      {"1.2.3.x", false},   {"a.B", false},
      {"9lives", true},   {"host.-dash", true}, {"", true},           {"Zed", false},
  };
  for (const NumericCase& c : cases) EXPECT_EQ(IsNumericHost(c.name), c.numeric) << c.name;
}

TEST_F(HostLookupTest, DottedAddressIsConvertedWithoutCacheOrResolver) {
  cache_.Add("192.168.1.20", 77);
  ProgressEvent progress;
  std::vector<std::string> texts;
  progress.callback = [&](ProgressEvent& p) { texts.emplace_back(p.text); };
  HostLookup lookup;
  StartLookup(lookup, net_, "192.168.1.20", &progress);
  EXPECT_EQ(lookup.state, LookupState::lsDone);
  EXPECT_EQ(lookup.address, ::inet_addr("192.168.1.20"));
  EXPECT_EQ(LookupStep(lookup, net_), StepResult::Complete);
  EXPECT_EQ(progress.status, ProgressStatus::psResolving);
  EXPECT_THAT(texts, ::testing::ElementsAre("192.168.1.20"));
  EXPECT_TRUE(resolver_.names.empty());
  EXPECT_EQ(cache_.Count(), 1);
}

IpAddress Ipv6(const char* text) {
  IpAddress address;
  EXPECT_TRUE(ParseIpv6Literal(text, address)) << text;
  return address;
}

TEST_F(HostLookupTest, Ipv6LiteralsAreAddressesWithoutCacheOrResolver) {
  for (const char* name : {"[::1]", "::1", "[2001:db8::5]", "fe80::1"}) {
    HostLookup lookup;
    StartLookup(lookup, net_, name, nullptr);
    ASSERT_EQ(lookup.state, LookupState::lsDone) << name;
    ASSERT_EQ(lookup.addresses.count, 1) << name;
    EXPECT_EQ(lookup.addresses.items[0].family, AF_INET6) << name;
    EXPECT_EQ(lookup.address, kAddressNone) << "no IPv4 address: " << name;
  }
  HostLookup unclosed;
  StartLookup(unclosed, net_, "[::1", nullptr);
  EXPECT_EQ(unclosed.state, LookupState::lsNeedsLookup) << "not a literal, so a name for the resolver";
  EXPECT_EQ(cache_.Count(), 0);
  EXPECT_TRUE(resolver_.names.empty());
}

TEST_F(HostLookupTest, KeepsEveryAddressInTheResolversOrderAndCachesIpv4Only) {
  AddressList both;
  both.Add(Ipv6("2001:db8::7"));
  both.Add(Ipv4Address(::inet_addr("10.0.0.7")));
  AddressList onlyV6;
  onlyV6.Add(Ipv6("2001:db8::8"));

  // Runs a lookup through its two steps: the first passes the name to the resolver, the second
  // picks up the queued answer. A failed ASSERT_EQ in here leaves the lambda, not the test, so the
  // checks after each call still run.
  const auto resolve = [&](HostLookup& lookup, const char* name, const AddressList& answer) {
    StartLookup(lookup, net_, name, nullptr);
    EXPECT_EQ(LookupStep(lookup, net_), StepResult::Again);
    resolver_.AnswerList(resolver_.lastRequest, answer);
    ASSERT_EQ(LookupStep(lookup, net_), StepResult::Complete);
  };
  HostLookup dual;
  resolve(dual, "dual.test", both);
  ASSERT_EQ(dual.addresses.count, 2);
  EXPECT_EQ(dual.addresses.items[0].family, AF_INET6);
  EXPECT_EQ(dual.addresses.items[1].family, AF_INET);
  EXPECT_EQ(dual.address, ::inet_addr("10.0.0.7"));
  EXPECT_EQ(cache_.Find("dual.test"), ::inet_addr("10.0.0.7"));

  HostLookup v6;
  resolve(v6, "v6.test", onlyV6);
  EXPECT_EQ(v6.addresses.count, 1);
  EXPECT_EQ(cache_.Find("v6.test"), kAddressNone) << "the cache file holds IPv4 addresses only";
}

// Each address is tried in turn: a refusal moves on to the next one.
TEST(ConnectAddressesTest, TriesTheAddressesInOrderUntilOneConnects) {
  FakeResolver resolver;
  LookupSlots slots(resolver);
  NetSettings settings;
  SetNetTimeout(settings, 5000, true);
  // The null cache means no name is remembered between cases. They all use "dual.test", and each
  // must reach the resolver again to get its own address list.
  NetContext net{&settings, &SystemSocketIo(), &slots, nullptr};
  testing_support::LoopbackListener listener;  // on 127.0.0.1 only, so ::1 refuses
  struct Case {
    std::vector<const char*> addresses;
    StepResult result;
    const char* peer;
  };
  // In the first case ::1 is refused and the second address connects; in the second the first
  // address connects at once. In the third the list runs out after one refusal, which fails the
  // connection and leaves peerText empty.
  const Case cases[] = {
      {{"::1", "127.0.0.1"}, StepResult::Complete, "127.0.0.1"},
      {{"127.0.0.1", "::1"}, StepResult::Complete, "127.0.0.1"},
      {{"::1"}, StepResult::Failed, ""},
  };
  for (const Case& c : cases) {
    AddressList list;
    for (const char* text : c.addresses) {
      IpAddress address;
      if (!ParseIpv6Literal(text, address)) address = Ipv4Address(::inet_addr(text));
      list.Add(address);
    }
    NetConnection connection;
    StartConnect(connection, net, "dual.test", listener.Port(), nullptr);
    EXPECT_EQ(ConnectStep(connection), StepResult::Again);
    resolver.AnswerList(resolver.lastRequest, list);
    EXPECT_EQ(testing_support::StepUntilSettled([&] { return ConnectStep(connection); }), c.result)
        << c.addresses[0];
    EXPECT_STREQ(connection.peerText, c.peer) << c.addresses[0];
  }
}

TEST_F(HostLookupTest, NumericLookingNamesThatAreNoAddressGoToCacheThenResolver) {
  for (const char* name : {"name.123", "name."}) {
    HostLookup lookup;
    StartLookup(lookup, net_, name, nullptr);
    EXPECT_EQ(lookup.state, LookupState::lsNeedsLookup) << name;
    EXPECT_EQ(LookupStep(lookup, net_), StepResult::Again);
    resolver_.Answer(resolver_.lastRequest, 0x01020304);
    EXPECT_EQ(LookupStep(lookup, net_), StepResult::Complete);
    EXPECT_EQ(cache_.Find(name), 0x01020304u) << name;
  }
  EXPECT_THAT(resolver_.names, ::testing::ElementsAre("name.123", "name."));
  HostLookup cached;
  StartLookup(cached, net_, "name.123", nullptr);
  EXPECT_EQ(cached.state, LookupState::lsDone);
  EXPECT_EQ(resolver_.names.size(), 2u);
}

TEST_F(HostLookupTest, SixLookupsAtOnceRunFiveAndTheSixthWaitsForASlot) {
  HostLookup lookups[6];
  for (int i = 0; i < 6; ++i)
    StartLookup(lookups[i], net_, ("host" + std::to_string(i) + ".test").c_str(), nullptr);
  for (HostLookup& lookup : lookups) EXPECT_EQ(LookupStep(lookup, net_), StepResult::Again);
  EXPECT_EQ(resolver_.names.size(), 5u);
  EXPECT_EQ(lookups[5].state, LookupState::lsNeedsLookup);
  EXPECT_EQ(LookupStep(lookups[5], net_), StepResult::Again);
  EXPECT_EQ(resolver_.names.size(), 5u);

  // The third finishes; its slot goes to the sixth at its next step.
  const int freedSlot = lookups[2].slot;
  resolver_.Answer(3, 0x0A000003);
  EXPECT_EQ(LookupStep(lookups[2], net_), StepResult::Complete);
  EXPECT_EQ(lookups[2].address, 0x0A000003u);
  EXPECT_EQ(LookupStep(lookups[5], net_), StepResult::Again);
  EXPECT_EQ(lookups[5].state, LookupState::lsWaiting);
  EXPECT_EQ(lookups[5].slot, freedSlot);
  EXPECT_EQ(resolver_.names.back(), "host5.test");
}

TEST_F(HostLookupTest, ALateReplyForAResetSlotIsIgnored) {
  HostLookup oldLookup;
  StartLookup(oldLookup, net_, "old.test", nullptr);
  ASSERT_EQ(LookupStep(oldLookup, net_), StepResult::Again);  // request 1 in slot 0
  ResetLookupSlots(net_);                                     // a new crawl starts

  HostLookup lookup;
  StartLookup(lookup, net_, "new.test", nullptr);
  ASSERT_EQ(LookupStep(lookup, net_), StepResult::Again);  // request 2, in the same slot
  ASSERT_EQ(lookup.slot, 0);
  // Replies are matched by request number, not by slot. Slot 0 now belongs to request 2, so the
  // reply to request 1 is dropped and the new lookup goes on waiting.
  resolver_.Answer(1, 0x11111111);
  EXPECT_EQ(LookupStep(lookup, net_), StepResult::Again);
  resolver_.Answer(2, 0x22222222);
  EXPECT_EQ(LookupStep(lookup, net_), StepResult::Complete);
  EXPECT_EQ(lookup.address, 0x22222222u);
  EXPECT_EQ(cache_.Find("old.test"), kAddressNone);
}

TEST_F(HostLookupTest, FailedNamesFailTheLookupFreeTheSlotAndAreNotCached) {
  HostLookup lookup;
  StartLookup(lookup, net_, "nowhere.test", nullptr);
  ASSERT_EQ(LookupStep(lookup, net_), StepResult::Again);
  resolver_.Fail(1);
  EXPECT_EQ(LookupStep(lookup, net_), StepResult::Failed);
  EXPECT_EQ(lookup.address, kAddressNone);
  EXPECT_EQ(cache_.Count(), 0);
  for (int i = 0; i < LookupSlots::kCount; ++i) EXPECT_EQ(slots_.Slot(i).state, LookupSlotState::slFree);
}

TEST_F(HostLookupTest, TwoLookupsOfOneNewNameBothCacheIt) {
  // Requests for the same name are not merged. The second lookup starts before any reply is in, so
  // it finds nothing cached and uses a slot and a request of its own. Each completion then adds an
  // entry, and the cache ends with two equal names.
  HostLookup first, second;
  StartLookup(first, net_, "twice.test", nullptr);
  StartLookup(second, net_, "twice.test", nullptr);
  ASSERT_EQ(LookupStep(first, net_), StepResult::Again);
  ASSERT_EQ(LookupStep(second, net_), StepResult::Again);
  resolver_.Answer(1, 5);
  resolver_.Answer(2, 5);
  EXPECT_EQ(LookupStep(first, net_), StepResult::Complete);
  EXPECT_EQ(LookupStep(second, net_), StepResult::Complete);
  ASSERT_EQ(cache_.Count(), 2);
  EXPECT_EQ(cache_.At(1).name, "twice.test");
}

TEST_F(HostLookupTest, CancelFailsOnlyLookupsThatHaveNotAskedYet) {
  HostLookup waiting, notStarted;
  StartLookup(waiting, net_, "waiting.test", nullptr);
  StartLookup(notStarted, net_, "later.test", nullptr);
  ASSERT_EQ(LookupStep(waiting, net_), StepResult::Again);
  // The cancel setting counts when a lookup is about to ask. notStarted fails there and its name
  // never reaches the resolver, while the other already has request 1 out and still completes when
  // the answer arrives.
  SetNetCancel(settings_, true);
  EXPECT_EQ(LookupStep(notStarted, net_), StepResult::Failed);
  EXPECT_EQ(LookupStep(waiting, net_), StepResult::Again);
  resolver_.Answer(1, 9);
  EXPECT_EQ(LookupStep(waiting, net_), StepResult::Complete);
  EXPECT_EQ(resolver_.names.size(), 1u);
}

TEST_F(HostLookupTest, ARefusedRequestFailsAndFreesItsSlot) {
  resolver_.refuse = true;
  HostLookup lookup;
  StartLookup(lookup, net_, "refused.test", nullptr);
  EXPECT_EQ(LookupStep(lookup, net_), StepResult::Failed);
  EXPECT_EQ(slots_.Slot(0).state, LookupSlotState::slFree);
}

TEST_F(HostLookupTest, LongNamesAreCutToTheRecordAndCachedCut) {
  // The record keeps the first 93 of the 120 characters, and the resolver and the cache are both
  // given that cut name.
  const std::string name(120, 'h');
  HostLookup lookup;
  StartLookup(lookup, net_, name.c_str(), nullptr);
  EXPECT_EQ(std::string(lookup.name), name.substr(0, 93));
  ASSERT_EQ(LookupStep(lookup, net_), StepResult::Again);
  EXPECT_EQ(resolver_.names.back().size(), 93u);
  resolver_.Answer(1, 3);
  EXPECT_EQ(LookupStep(lookup, net_), StepResult::Complete);
  EXPECT_EQ(cache_.At(0).name.size(), 93u);
}

TEST_F(HostLookupTest, AConnectionGivenUpMidLookupFreesItsSlot) {
  HostLookup others[4];
  for (HostLookup& lookup : others) {
    StartLookup(lookup, net_, "busy.test", nullptr);
    ASSERT_EQ(LookupStep(lookup, net_), StepResult::Again);
  }
  {
    NetConnection abandoned;
    StartConnect(abandoned, net_, "gone.test", 80, nullptr);
    ASSERT_EQ(ConnectStep(abandoned), StepResult::Again);
    ASSERT_EQ(abandoned.lookup.state, LookupState::lsWaiting);
  }
  EXPECT_THAT(resolver_.cancelled, ::testing::ElementsAre(5u));
  HostLookup next;
  StartLookup(next, net_, "next.test", nullptr);
  EXPECT_EQ(LookupStep(next, net_), StepResult::Again);
  EXPECT_EQ(next.state, LookupState::lsWaiting);
  resolver_.Answer(5, 0x05050505);  // the abandoned request's late reply
  resolver_.Answer(6, 0x06060606);
  EXPECT_EQ(LookupStep(next, net_), StepResult::Complete);
  EXPECT_EQ(next.address, 0x06060606u);
  EXPECT_EQ(cache_.Find("gone.test"), kAddressNone);
}

// A server that moved while its name was cached: the failed connect looks
// the name up again once, and connects to where it is now.
TEST_F(HostLookupTest, AFailedConnectToACachedAddressLooksTheNameUpAgain) {
  testing_support::FakeSocketIo io;
  net_.io = &io;
  cache_.Add("moved.example", inet_addr("10.0.0.1"));
  io.connectOutcome = ConnectOutcome::coFailed;
  NetConnection connection;
  StartConnect(connection, net_, "moved.example", 80, nullptr);
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);  // from the cache
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);  // refused: ask again
  EXPECT_EQ(cache_.Find("moved.example"), kAddressNone);
  EXPECT_EQ(ConnectStep(connection), StepResult::Again);
  ASSERT_THAT(resolver_.names, ::testing::ElementsAre("moved.example"));
  resolver_.Answer(resolver_.lastRequest, inet_addr("10.0.0.2"));
  io.connectOutcome = ConnectOutcome::coConnected;
  StepResult result = StepResult::Again;
  for (int i = 0; i < 5 && result == StepResult::Again; ++i) result = ConnectStep(connection);
  EXPECT_EQ(result, StepResult::Complete);
  EXPECT_EQ(io.connectedTo.sin_addr.s_addr, inet_addr("10.0.0.2"));
  EXPECT_EQ(cache_.Find("moved.example"), inet_addr("10.0.0.2"));

  // An address just looked up that fails too fails the connection.
  io.connectOutcome = ConnectOutcome::coFailed;
  NetConnection again;
  StartConnect(again, net_, "fresh.example", 80, nullptr);
  EXPECT_EQ(ConnectStep(again), StepResult::Again);
  resolver_.Answer(resolver_.lastRequest, inet_addr("10.0.0.3"));
  result = StepResult::Again;
  for (int i = 0; i < 5 && result == StepResult::Again; ++i) result = ConnectStep(again);
  EXPECT_EQ(result, StepResult::Failed);
  EXPECT_EQ(resolver_.names.size(), 2u);
}

TEST(LookupSlotsTest, DestroyingTheSlotsCancelsPendingRequests) {
  FakeResolver resolver;
  {
    LookupSlots slots(resolver);
    slots.Begin("a.test");
    slots.Begin("b.test");
    // Pumping the reply settles request 1 before the slots go, so request 2 is the one still
    // pending and the one cancelled.
    resolver.Answer(1, 1);
    slots.PumpReplies();
  }
  EXPECT_THAT(resolver.cancelled, ::testing::ElementsAre(2));
}

// The system resolver, with a name the host answers itself (no DNS).
TEST(SystemResolverTest, ConnectsToLocalhostThroughTheAsynchronousLookup) {
  auto resolver = MakeSystemResolver();
  LookupSlots slots(*resolver);
  HostCache cache;
  NetSettings settings;
  testing_support::FakeClock clock;
  settings.clock = &clock;
  NetContext net{&settings, &SystemSocketIo(), &slots, &cache};
  testing_support::LoopbackListener listener;

  NetConnection connection;
  StartConnect(connection, net, "localhost", listener.Port(), nullptr);
  ASSERT_EQ(testing_support::StepUntilSettled([&] { return ConnectStep(connection); }), StepResult::Complete);
  EXPECT_STREQ(connection.peerText, "127.0.0.1");
  EXPECT_EQ(cache.Find("localhost"), ::inet_addr("127.0.0.1"));
}

// A crawl sleeps until a reply wakes it: the wake comes with the reply.
TEST(SystemResolverTest, AReplyWakesWhoeverWaits) {
  WakeSignal wake;
  auto resolver = MakeSystemResolver();
  resolver->SetReplyWake([&wake] { wake.Signal(); });
  const std::uint32_t request = resolver->Begin("localhost");
  ASSERT_NE(request, 0u);
  pollfd wait{wake.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 10000), 1);
  ResolverReply reply;
  // The reply has to be queued before the wake is signalled, because it is asked for once, right
  // after the poll returns.
  ASSERT_TRUE(resolver->TakeReply(reply));
  EXPECT_EQ(reply.request, request);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.address, ::inet_addr("127.0.0.1"));
  resolver->SetReplyWake({});
}

// A cancelled request leaves no reply, and a request outliving its resolver
// wakes no one once the resolver is gone; the resolver goes without waiting
// for it.
TEST(SystemResolverTest, CancelledAndAbandonedRequestsStaySilent) {
  auto resolver = MakeSystemResolver();
  resolver->Cancel(resolver->Begin("localhost"));
  // The callback holds its own share of the counter, so a late call would still have a live object
  // to count in and would show up in the comparison below.
  auto wakes = std::make_shared<std::atomic<int>>(0);
  auto abandoned = MakeSystemResolver();
  abandoned->SetReplyWake([wakes] { ++*wakes; });
  ASSERT_NE(abandoned->Begin("localhost"), 0u);
  abandoned.reset();
  // A reply that came before the reset may have woken; none after it.
  const int atReset = wakes->load();
  // The pause also gives the cancelled request time to finish, so the last check tests for a
  // suppressed reply and not for a slow one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(wakes->load(), atReset);
  ResolverReply reply;
  EXPECT_FALSE(resolver->TakeReply(reply));
}

}  // namespace
}  // namespace qvl
