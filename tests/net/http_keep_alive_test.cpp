// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers through a connection pool against the scriptable server, which
// counts connections and requests.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/connection_pool.h"
#include "net/http_transfer.h"
#include "support/compressed.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

using testing_support::Reply;
using testing_support::TestHttpServer;

// Frames each string as one chunk, its length in hex and then its bytes, and closes with the zero
// chunk. {"sec", "ond"} becomes 3, sec, 3, ond, 0 and an empty line, each ended by CRLF. Strings
// must not be empty, since a length of 0 reads as the end of the body, and each trailer line must
// bring its own CRLF.
std::string Chunked(const std::vector<std::string>& chunks, const std::string& trailers = "") {
  std::string body;
  char size[32];
  for (const std::string& c : chunks) {
    std::snprintf(size, sizeof size, "%zx\r\n", c.size());
    body += size + c + "\r\n";
  }
  return body + "0\r\n" + trailers + "\r\n";
}

// The body goes in as it is, already framed, so a test can pass broken framing too. Each extra
// header must end in CRLF.
Reply ChunkedReply(const std::string& body, const std::string& extraHeaders = "") {
  return Reply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + extraHeaders + "\r\n" + body);
}

// One fetch: its own request record, file and progress.
struct Fetch {
  std::string url;
  std::string output;
  TransferRequest request;
  ProgressEvent progress;
  HttpTransfer transfer;
  std::vector<ProgressStatus> statuses;
  int waitMs = 0;

  void Start(const testing_support::NetHarness& harness, const NetContext& net) {
    (void)harness;
    request.url = url.c_str();
    request.outputPath = output.c_str();
    progress.callback = [this](ProgressEvent& p) {
      statuses.push_back(p.status);
      if (p.status == ProgressStatus::psHostWait) waitMs = p.waitMs;
    };
    StartTransfer(transfer, net, request, &progress);
  }
};

// A keep-alive server and a pool, with a fetch that runs to its end.
struct Rig {
  Rig() {
    server.SetKeepAlive(true);
    net = harness.net;
    net.pool = &pool;
  }

  // Each call makes a new transfer and writes to the same file; what carries over is the pool in
  // net, which may still hold the last connection. The error is copied out because the Fetch ends
  // with the call.
  TransferResult Get(const std::string& path, std::string* body = nullptr) {
    Fetch f;
    f.url = server.Url(path);
    f.output = dir / "out";
    f.Start(harness, net);
    const TransferResult result = testing_support::RunTransfer(f.transfer);
    lastError = f.transfer.error;
    if (body != nullptr) *body = testing_support::ReadWholeFile(f.output);
    return result;
  }

  testing_support::NetHarness harness;
  ConnectionPool pool{harness.net};
  NetContext net;
  TestHttpServer server;
  testing_support::ScratchDir dir;
  TransferError lastError = TransferError::teNone;
};

class KeepAliveTest : public ::testing::Test, public Rig {};

TEST_F(KeepAliveTest, OneConnectionServesManyAddresses) {
  server.Route("/a", Reply::Status(200, {}, "first"));
  server.Route("/b", ChunkedReply(Chunked({"sec", "ond"})));
  // This reply has neither a length nor chunks. It ends with its header because a 304 has no body;
  // waiting for one would stall the fetch, and closing to find the end would cost the shared
  // connection.
  server.Route("/c", Reply::Raw("HTTP/1.1 304 Not Modified\r\n\r\n"));
  server.Route("/d", Reply::Status(200, {{"Content-Encoding", "gzip"}},
                                   testing_support::Compress("fourth", testing_support::Wrapper::Gzip)));
  std::string body;
  ASSERT_EQ(Get("/a", &body), TransferResult::Done);
  EXPECT_EQ(body, "first");
  ASSERT_EQ(Get("/b", &body), TransferResult::Done);
  EXPECT_EQ(body, "second");
  ASSERT_EQ(Get("/c"), TransferResult::NotModified);
  ASSERT_EQ(Get("/d", &body), TransferResult::Done);
  EXPECT_EQ(body, "fourth");
  EXPECT_EQ(server.RequestCount(), 4u);
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
  for (const auto& r : server.Requests()) EXPECT_EQ(r.Header("Accept-Encoding"), "gzip, deflate");
}

// Bytes that arrive with a header are the start of its body; bytes past the
// end of a response put the connection out of step, so it is not used again.
TEST_F(KeepAliveTest, BytesBeyondAResponseRetireItsConnection) {
  struct Case {
    const char* name;
    std::string reply;
    TransferResult result;
    std::string body;
  } cases[] = {
      {"length, with trailing bytes", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA",
       TransferResult::Done, "hello"},
      {"empty length, with bytes", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nEXTRA", TransferResult::Done,
       ""},
      {"304, with bytes", "HTTP/1.1 304 Not Modified\r\n\r\nEXTRA", TransferResult::NotModified, ""},
      {"chunked, with bytes",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\nEXTRA", TransferResult::Done,
       "ok"},
      // Whichever of the two another reader took, the next byte is in doubt.
      {"chunked beside a length, nothing more",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
       TransferResult::Done, "ok"},
      {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok",
       TransferResult::Failed, ""},
  };
  server.Route("/next", Reply::Status(200, {}, "next"));
  for (const Case& c : cases) {
    server.Route("/page", Reply::Raw(c.reply));
    std::string body;
    ASSERT_EQ(Get("/page", &body), c.result) << c.name;
    if (c.result == TransferResult::Done) {
      EXPECT_EQ(body, c.body) << c.name;
    }
    const int afterPage = server.ConnectionsAccepted();
    ASSERT_EQ(Get("/next", &body), TransferResult::Done) << c.name;
    EXPECT_EQ(body, "next") << c.name;
    EXPECT_EQ(server.ConnectionsAccepted(), afterPage + 1) << c.name << ": /next needs a new connection";
  }
}

TEST(KeepAlive, AServerThatClosesAfterItsAnswerGetsANewConnection) {
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {
      {"says close", Reply::Status(200, {{"Connection", "close"}}, "x").CloseAfter()},
      {"HTTP/1.0", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx").CloseAfter()},
      {"closes without saying so", Reply::Status(200, {}, "x").CloseAfter()},
      {"body up to the close", Reply::Raw("HTTP/1.1 200 OK\r\n\r\nx").CloseAfter()},
  };
  for (const Case& c : cases) {
    // A rig for each case starts the counts at zero, so two connections and two requests mean that
    // the server saw each address once, on a connection of its own. In the last case there is no
    // length and no chunking, so the close is what ends the body.
    Rig rig;
    rig.server.Route("/once", c.reply);
    rig.server.Route("/next", Reply::Status(200, {}, "next"));
    std::string body;
    ASSERT_EQ(rig.Get("/once", &body), TransferResult::Done) << c.name;
    EXPECT_EQ(body, "x") << c.name;
    ASSERT_EQ(rig.Get("/next", &body), TransferResult::Done) << c.name;
    EXPECT_EQ(body, "next") << c.name;
    EXPECT_EQ(rig.server.ConnectionsAccepted(), 2) << c.name;
    EXPECT_EQ(rig.server.RequestCount(), 2u) << c.name;
  }
}

TEST_F(KeepAliveTest, AKeptConnectionClosedBeforeTheAnswerIsRetriedOnceOnANewOne) {
  int asked = 0;
  server.Route("/first", Reply::Status(200, {}, "1"));
  server.Route("/second", [&asked](const testing_support::ReceivedRequest&) {
    return ++asked == 1 ? Reply::Hangup() : Reply::Status(200, {}, "2");
  });
  ASSERT_EQ(Get("/first"), TransferResult::Done);
  std::string body;
  ASSERT_EQ(Get("/second", &body), TransferResult::Done);
  EXPECT_EQ(body, "2");
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
  // Request 1 is /first and request 2 is /second, hung up on, both on connection 1; request 3 is
  // /second again, on connection 2. A server may drop an idle kept connection at any moment, so a
  // hang-up there says nothing about the address itself.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].connection, 1);
  EXPECT_EQ(requests[2].connection, 2);

  // On a new connection the same hang-up is the server's answer: no retry.
  Rig fresh;
  fresh.server.Route("/hangup", Reply::Hangup());
  EXPECT_EQ(fresh.Get("/hangup"), TransferResult::Failed);
  EXPECT_EQ(fresh.server.RequestCount(), 1u);
}

TEST_F(KeepAliveTest, ChunkedBodiesAndTheirFaults) {
  const std::string big(10000, 'z');
  server.Route("/odd", ChunkedReply(Chunked({"a", "bcd", std::string(4095, 'e'), std::string(4097, 'f')},
                                            "X-Checksum: 1\r\nExpires: 0\r\n"))
                           .InPieces(333, 0));
  server.Route("/gzip",
               ChunkedReply(Chunked({testing_support::Compress(big, testing_support::Wrapper::Gzip)}),
                            "Content-Encoding: gzip\r\n"));
  server.Route("/bad", ChunkedReply("5\r\nabc\r\n0\r\n\r\n"));
  server.Route("/cut", ChunkedReply("5\r\nab").CloseAfter());
  std::string body;
  ASSERT_EQ(Get("/odd", &body), TransferResult::Done);
  EXPECT_EQ(body, "abcd" + std::string(4095, 'e') + std::string(4097, 'f'));
  ASSERT_EQ(Get("/gzip", &body), TransferResult::Done);
  EXPECT_TRUE(body == big);
  EXPECT_EQ(server.ConnectionsAccepted(), 1) << "trailers read, the connection goes on";
  EXPECT_EQ(Get("/bad"), TransferResult::Failed);
  EXPECT_EQ(lastError, TransferError::teBadChunking);
  EXPECT_EQ(Get("/cut"), TransferResult::Failed);
  EXPECT_EQ(lastError, TransferError::teIncompleteBody);
}

TEST_F(KeepAliveTest, ADecompressionBombFailsTheAddress) {
  server.Route("/bomb", Reply::Status(200, {{"Content-Encoding", "gzip"}},
                                      testing_support::Compress(std::string(8u << 20, 'A'),
                                                                testing_support::Wrapper::Gzip)));
  server.Route("/broken", Reply::Status(200, {{"Content-Encoding", "deflate"}}, "not deflate at all"));
  Fetch f;
  f.url = server.Url("/bomb");
  f.output = dir / "bomb";
  f.request.decodedLimit = 1u << 20;
  f.Start(harness, net);
  EXPECT_EQ(testing_support::RunTransfer(f.transfer), TransferResult::Failed);
  EXPECT_EQ(f.transfer.error, TransferError::teDecodedTooLarge);
  EXPECT_LE(testing_support::ReadWholeFile(f.output).size(), 1u << 20);
  EXPECT_EQ(Get("/broken"), TransferResult::Failed);
  EXPECT_EQ(lastError, TransferError::teBadEncoding);
}

TEST_F(KeepAliveTest, ABusyServerIsAskedAgainOnceAfterItsRetryAfter) {
  for (int code : {503, 429}) {
    int asked = 0;
    server.Route("/busy", [&asked, code](const testing_support::ReceivedRequest&) {
      return ++asked == 1 ? Reply::Status(code, {{"Retry-After", "1"}}, "later")
                          : Reply::Status(200, {}, "ok");
    });
    server.Route("/always", Reply::Status(code, {{"Retry-After", "0"}}, "later"));
    Fetch f;
    f.url = server.Url("/busy");
    f.output = dir / "busy";
    const auto start = std::chrono::steady_clock::now();
    f.Start(harness, net);
    ASSERT_EQ(testing_support::RunTransfer(f.transfer), TransferResult::Done) << code;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950)) << code;
    EXPECT_EQ(asked, 2) << code;
    EXPECT_GT(f.waitMs, 500) << code << ": the row shows the wait";
    EXPECT_EQ(testing_support::ReadWholeFile(f.output), "ok");

    const std::size_t before = server.RequestCount();
    EXPECT_EQ(Get("/always"), TransferResult::Failed) << code;
    EXPECT_EQ(lastError, TransferError::teServerBusy) << code;
    EXPECT_EQ(server.RequestCount(), before + 2) << code << ": one retry, no more";
  }
}

// Three addresses of one busy host: the shorter of two Retry-Afters holds
// the host for both, and an address that waited out another's hold is not
// held a second time.
TEST_F(KeepAliveTest, ABusyHostIsWaitedForOnceAndForTheShortestTime) {
  const auto busyOnce = [](const char* retryAfter, int delayMs) {
    auto asked = std::make_shared<int>(0);
    return testing_support::Handler([asked, retryAfter, delayMs](const testing_support::ReceivedRequest&) {
      if (++*asked > 1) return Reply::Status(200, {}, "ok");
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      return Reply::Status(503, {{"Retry-After", retryAfter}}, "later");
    });
  };
  server.Route("/long", busyOnce("60", 0));
  server.Route("/short", busyOnce("1", 200));
  server.Route("/always", Reply::Status(503, {{"Retry-After", "1"}}, "later"));
  Fetch fetches[3];
  const char* const paths[] = {"/long", "/short", "/always"};
  for (int i = 0; i < 3; ++i) {
    fetches[i].url = server.Url(paths[i]);
    fetches[i].output = dir / ("out" + std::to_string(i));
  }
  const auto start = std::chrono::steady_clock::now();
  fetches[0].Start(harness, net);
  fetches[1].Start(harness, net);
  TransferResult results[3] = {TransferResult::Busy, TransferResult::Busy, TransferResult::Busy};
  bool thirdStarted = false;
  for (int pass = 0; pass < 20000; ++pass) {
    // The third address comes while the host is held.
    if (!thirdStarted && pool.HoldLeft(ConnectionPool::KeyOf("127.0.0.1", server.Port())) > 0) {
      fetches[2].Start(harness, net);
      thirdStarted = true;
    }
    bool busy = false;
    for (int i = 0; i < 3; ++i) {
      if (results[i] == TransferResult::Busy && (i < 2 || thirdStarted))
        results[i] = StepTransfer(fetches[i].transfer);
      busy = busy || results[i] == TransferResult::Busy;
    }
    if (!busy) break;
    ::poll(nullptr, 0, 1);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(results[0], TransferResult::Done);
  EXPECT_EQ(results[1], TransferResult::Done);
  ASSERT_EQ(results[2], TransferResult::Failed);
  EXPECT_EQ(fetches[2].transfer.error, TransferError::teServerBusy);
  char text[64];
  DescribeTransferError(fetches[2].transfer, text, sizeof text);
  EXPECT_STREQ(text, "server busy (HTTP 503)");
  std::size_t askedAlways = 0;
  for (const auto& r : server.Requests()) askedAlways += r.path == "/always" ? 1 : 0;
  EXPECT_EQ(askedAlways, 1u) << "waited once already: no second hold";
}

TEST(ConnectionLimit, AtMostNConnectionsToEachOfTwoHosts) {
  testing_support::NetHarness harness;
  PoolLimits limits;
  limits.perHost = 2;
  ConnectionPool pool(harness.net, limits);
  NetContext net = harness.net;
  net.pool = &pool;
  TestHttpServer first("127.0.0.1");
  TestHttpServer second("127.0.0.2");
  testing_support::ScratchDir dir;
  for (TestHttpServer* s : {&first, &second}) {
    s->SetKeepAlive(true);
    s->Route("/slow", Reply::Status(200, {}, std::string(2000, 's')).InPieces(500, 20));
  }
  std::vector<std::unique_ptr<Fetch>> fetches;
  for (int i = 0; i < 10; ++i) {
    // Kept on the heap because a started transfer holds pointers into its Fetch, and the vector
    // moves its elements when it grows.
    auto f = std::make_unique<Fetch>();
    f->url = (i % 2 == 0 ? first : second).Url("/slow");
    f->output = dir / ("out" + std::to_string(i));
    f->Start(harness, net);
    fetches.push_back(std::move(f));
  }
  // One thread steps all ten fetches in turn, pausing 1 ms a pass. Finished transfers are stepped
  // as well and must not go back to Busy, or the loop would not end early. The pass count stops it
  // if a transfer hangs.
  for (int pass = 0; pass < 20000; ++pass) {
    bool busy = false;
    for (auto& f : fetches) {
      const TransferResult r = StepTransfer(f->transfer);
      EXPECT_NE(r, TransferResult::Failed) << f->url;
      busy = busy || r == TransferResult::Busy;
    }
    if (!busy) break;
    ::poll(nullptr, 0, 1);
  }
  for (auto& f : fetches) EXPECT_EQ(testing_support::ReadWholeFile(f->output).size(), 2000u);
  for (TestHttpServer* s : {&first, &second}) {
    // Each host gets five of the ten fetches. Two open at once means the limit was reached but not
    // passed, and two accepted in total means the five requests shared those connections.
    EXPECT_EQ(s->RequestCount(), 5u);
    EXPECT_EQ(s->MostOpenAtOnce(), 2);
    EXPECT_EQ(s->ConnectionsAccepted(), 2);
  }
}

}  // namespace
}  // namespace qvl
