// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_transfer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "net/host_cache.h"
#include "platform/date_stamp.h"
#include "platform/file_dates.h"
#include "support/compressed.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

using testing_support::Reply;
using testing_support::TestHttpServer;

class TransferTest : public ::testing::Test {
 protected:
  TransferTest() {
    request.outputPath = output.c_str();
    progress.callback = [this](ProgressEvent& p) {
      statuses.push_back(p.status);
      if (p.status == ProgressStatus::psSending) sendingTexts.push_back(p.text != nullptr ? p.text : "");
    };
  }

  TransferResult Fetch(const std::string& url) {
    url_ = url;
    request.url = url_.c_str();
    StartTransfer(transfer, harness.net, request, &progress);
    return testing_support::RunTransfer(transfer);
  }
  std::string Output() const { return testing_support::ReadWholeFile(output); }

  testing_support::NetHarness harness;
  TestHttpServer server;
  testing_support::ScratchDir dir;
  std::string output = dir / "out.bin";
  TransferRequest request;
  ProgressEvent progress;
  HttpTransfer transfer;
  std::vector<ProgressStatus> statuses;
  std::vector<std::string> sendingTexts;
  std::string url_;
};

TEST_F(TransferTest, BodyLengths) {
  const std::string block(4096, 'x');
  struct Case {
    const char* name;
    Reply reply;
    std::string stored;
  } cases[] = {
      {"length 0", Reply::Status(200, {}, ""), ""},
      {"no length: read to close", Reply::Raw("HTTP/1.0 200 OK\r\n\r\nuntil the end"), "until the end"},
      {"more than announced", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n0123456789"), "01234"},
      // The server keeps the connection open: the transfer must end on the
      // length alone, or it would run into the time-out.
      {"exactly one buffer", Reply::Status(200, {}, block).Hold(), block},
      {"several buffers", Reply::Status(200, {}, block + block + "tail").Hold(), block + block + "tail"},
      {"header and body in pieces", Reply::Html("<p>pieces</p>").InPieces(7, 3), "<p>pieces</p>"},
  };
  for (const Case& c : cases) {
    server.Route("/body", c.reply);
    EXPECT_EQ(Fetch(server.Url("/body")), TransferResult::Done) << c.name;
    EXPECT_EQ(Output(), c.stored) << c.name;
    EXPECT_EQ(transfer.error, TransferError::teNone) << c.name;
  }
}

TEST_F(TransferTest, BodyLengthsPast32Bits) {
  // As if almost all of a 5 GB body had already come.
  progress.callback = [](ProgressEvent& p) {
    if (p.status == ProgressStatus::psReceiving && p.received == 0) p.received = p.expected - 13;
  };
  server.Route("/huge",
               Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 5000000000\r\n\r\nuntil the end").Hold());
  EXPECT_EQ(Fetch(server.Url("/huge")), TransferResult::Done);
  EXPECT_EQ(progress.expected, 5000000000);
  EXPECT_EQ(progress.received, 5000000000);
  EXPECT_EQ(Output(), "until the end");

  progress.callback = [](ProgressEvent& p) {
    if (p.status == ProgressStatus::psReceiving && p.received == 0) p.received = INT_MAX - 5;
  };
  server.Route("/endless", Reply::Raw("HTTP/1.0 200 OK\r\n\r\nuntil the end"));
  EXPECT_EQ(Fetch(server.Url("/endless")), TransferResult::Done);
  EXPECT_EQ(progress.received, std::int64_t{INT_MAX} + 8) << "the count goes on past 32 bits";
}

// Each response is read as its framing says, or refused: never a body cut
// at a misread length, header bytes stored as the body, or chunk lines or
// compressed bytes stored as the page.
TEST_F(TransferTest, ResponsesAreReadAsFramedOrRefused) {
  const std::string hundred(100, 'h');
  const std::string page = "<p>" + std::string(300, 'p') + "</p>";
  const std::string twiceGzipped = testing_support::Compress(
      testing_support::Compress(page, testing_support::Wrapper::Gzip), testing_support::Wrapper::Gzip);
  const std::string deflatedThenGzipped = testing_support::Compress(
      testing_support::Compress(page, testing_support::Wrapper::Zlib), testing_support::Wrapper::Gzip);
  struct Case {
    const char* name;
    Reply reply;
    TransferError error;  // TransferError::teNone: stored
    std::string stored;
  } cases[] = {
      {"a length of ten digits, cut short",
       Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 1000000000\r\n\r\n" + hundred),
       TransferError::teIncompleteBody, ""},
      {"a length with leading zeros",
       Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 0000000000100\r\n\r\n" + hundred + "more"),
       TransferError::teNone, hundred},
      {"two lengths that differ",
       Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 40\r\nContent-Length: 100\r\n\r\n" + hundred + hundred),
       TransferError::teBadFraming, ""},
      {"a list of lengths that differ",
       Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 40, 100\r\n\r\n" + hundred),
       TransferError::teBadFraming, ""},
      {"a list of equal lengths", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 100, 100\r\n\r\n" + hundred),
       TransferError::teNone, hundred},
      {"a length that is no number", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n" + hundred),
       TransferError::teBadFraming, ""},
      {"identity, then chunked",
       Reply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5\r\nhello\r\n0\r\n\r\n"),
       TransferError::teNone, "hello"},
      {"chunked beside a length",
       Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5\r\nhello\r\n0\r\n\r\n"),
       TransferError::teNone, "hello"},
      {"a NUL in a header",
       Reply::Raw(std::string("HTTP/1.0 200 OK\r\nX-A: a\0b\r\nContent-Length: 2\r\n\r\nok", 47)),
       TransferError::teBadHeader, ""},
      {"a bare CR in a header", Reply::Raw("HTTP/1.0 200 OK\r\nX-A: a\rContent-Length: 2\r\n\r\nok"),
       TransferError::teBadHeader, ""},
      {"100 Continue first",
       Reply::Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"),
       TransferError::teNone, "ok"},
      {"103 Early Hints in pieces, then the answer",
       Reply::Raw("HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n")
           .Then("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200", 20)
           .Then(" OK\r\nContent-Length: 2\r\n\r\nok", 20),
       TransferError::teNone, "ok"},
      {"interim answers without end", Reply::Raw([] {
         std::string many;
         for (int i = 0; i < 10; ++i) many += "HTTP/1.1 100 Continue\r\n\r\n";
         return many + "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
       }()),
       TransferError::teTooManyInterim, ""},
      {"101 is never asked for",
       Reply::Raw("HTTP/1.1 101 Switching Protocols\r\n\r\nHTTP/1.0 200 OK\r\n\r\nok"),
       TransferError::teHttpStatus, ""},
      {"gzip, gzip", Reply::Status(200, {{"Content-Encoding", "gzip, gzip"}}, twiceGzipped),
       TransferError::teNone, page},
      {"two coding lines",
       Reply::Status(200, {{"Content-Encoding", "deflate"}, {"Content-Encoding", "gzip"}},
                     deflatedThenGzipped),
       TransferError::teNone, page},
      {"an unknown coding", Reply::Status(200, {{"Content-Encoding", "br"}}, page),
       TransferError::teUnsupportedCoding, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/framed", c.reply);
    const TransferResult result = Fetch(server.Url("/framed"));
    EXPECT_EQ(transfer.error, c.error);
    if (c.error == TransferError::teNone) {
      EXPECT_EQ(result, TransferResult::Done);
      EXPECT_EQ(Output(), c.stored);
    } else {
      EXPECT_EQ(result, TransferResult::Failed);
    }
  }
}

TEST_F(TransferTest, ReportsProgressInOrderWithoutTheRequestText) {
  server.Route("/page", Reply::Html("<html></html>"));
  ASSERT_EQ(Fetch(server.Url("/page")), TransferResult::Done);
  const std::vector<ProgressStatus> expected = {ProgressStatus::psResolving, ProgressStatus::psConnecting,
                                                ProgressStatus::psConnected, ProgressStatus::psSending,
                                                ProgressStatus::psWaiting,   ProgressStatus::psReceiving,
                                                ProgressStatus::psReceiving};
  EXPECT_EQ(statuses, expected);
  ASSERT_EQ(sendingTexts.size(), 1u);
  EXPECT_EQ(sendingTexts[0], "GET /page HTTP/1.1");
  EXPECT_EQ(request.notHtml, 0);
  EXPECT_EQ(progress.received, 13);
  EXPECT_EQ(progress.expected, 13);
}

TEST_F(TransferTest, FailuresSayWhy) {
  struct Case {
    const char* name;
    Reply reply;
    TransferError error;
  } cases[] = {
      {"closes before the header", Reply::Hangup(), TransferError::teBadResponse},
      {"closes during the status line", Reply::Raw("HTTP/1.0 20"), TransferError::teBadResponse},
      {"404", Reply::Status(404), TransferError::teHttpStatus},
      {"fewer than announced", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nshort"),
       TransferError::teIncompleteBody},
      {"redirect loop", Reply::Redirect(302, "/fail"), TransferError::teTooManyRedirects},
      {"header longer than the buffer",
       Reply::Raw("HTTP/1.0 200 OK\r\nX: " + std::string(5000, 'x') + "\r\n\r\n").Hold(),
       TransferError::teHeaderTooLong},
  };
  for (const Case& c : cases) {
    server.Route("/fail", c.reply);
    EXPECT_EQ(Fetch(server.Url("/fail")), TransferResult::Failed) << c.name;
    EXPECT_EQ(transfer.error, c.error) << c.name;
  }
  char text[64];
  server.Route("/fail", Reply::Status(404));
  ASSERT_EQ(Fetch(server.Url("/fail")), TransferResult::Failed);
  DescribeTransferError(transfer, text, sizeof text);
  EXPECT_STREQ(text, "HTTP 404");
}

TEST_F(TransferTest, SilentPeerTimesOut) {
  SetNetTimeout(harness.settings, 50, true);
  server.Route("/silent", Reply::Silent());
  EXPECT_EQ(Fetch(server.Url("/silent")), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teTimedOut);

  server.Route("/stalls", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Len").Hold());
  EXPECT_EQ(Fetch(server.Url("/stalls")), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teTimedOut);
}

// Every byte restarts the idle time-out, so a server that trickles would
// hold an address for as long as it likes: it fails as too slow instead,
// while one that is merely slow is waited for.
TEST_F(TransferTest, TricklingServersFailAsTooSlow) {
  struct Case {
    const char* name;
    std::uint32_t timeoutMs;
    Reply reply;
    TransferError error;
  } cases[] = {
      // Forty bytes, one per 60 ms: never idle for the time-out, but not
      // whole within twice it.
      {"a header a byte at a time", 400,
       Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok").InPieces(1, 60),
       TransferError::teTooSlow},
      // A byte every 1.6 s: below a byte a second over the 3 s window.
      {"a body below a byte a second", 3000,
       Reply{{{"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n", 1600}, {"a", 1600}, {"b", 1600}, {"c", 0}}},
       TransferError::teTooSlow},
      {"a slow body above the least rate", 1000,
       Reply{{{"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n", 100},
              {"a", 100},
              {"b", 100},
              {"c", 100},
              {"d", 100},
              {"e", 100},
              {"f", 0}}},
       TransferError::teNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNetTimeout(harness.settings, c.timeoutMs, true);
    server.Route("/slow", c.reply);
    const auto start = std::chrono::steady_clock::now();
    const TransferResult result = Fetch(server.Url("/slow"));
    EXPECT_EQ(transfer.error, c.error);
    EXPECT_EQ(result, c.error == TransferError::teNone ? TransferResult::Done : TransferResult::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4 * c.timeoutMs + 500));
    if (c.error != TransferError::teNone) {
      char text[64];
      DescribeTransferError(transfer, text, sizeof text);
      EXPECT_STREQ(text, "server too slow");
    }
  }
}

TEST_F(TransferTest, ConnectionFailures) {
  // A refusal is seen at once, not after the (long) time-out.
  SetNetTimeout(harness.settings, 60000, true);
  const int closedPort = [] {
    TestHttpServer gone;
    return gone.Port();
  }();
  EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(closedPort) + "/"), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teConnectFailed);

  EXPECT_EQ(Fetch("http://no-such-host.invalid/"), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teNameNotResolved);
}

TEST_F(TransferTest, CancelWhileConnecting) {
  server.Route("/", Reply::Html("x"));
  url_ = server.Url("/");
  request.url = url_.c_str();
  StartTransfer(transfer, harness.net, request, &progress);
  EXPECT_EQ(StepTransfer(transfer), TransferResult::Busy);  // resolved, not yet connected
  SetNetCancel(harness.settings, true);
  EXPECT_EQ(testing_support::RunTransfer(transfer), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teCancelled);
  EXPECT_EQ(transfer.connection.socket, kNoSocket);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(TransferTest, CancelDuringTheBody) {
  server.Route("/slow", Reply::Status(200, {}, std::string(10000, 'b')).InPieces(1000, 20));
  bool cancelled = false;
  url_ = server.Url("/slow");
  request.url = url_.c_str();
  StartTransfer(transfer, harness.net, request, &progress);
  const TransferResult result = testing_support::RunTransfer(transfer, [&] {
    if (!cancelled && progress.received > 0) {
      SetNetCancel(harness.settings, true);
      cancelled = true;
    }
  });
  EXPECT_EQ(result, TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teCancelled);
  EXPECT_FALSE(transfer.file.IsOpen());
  EXPECT_LT(Output().size(), 10000u);
}

TEST_F(TransferTest, LocalFileProblems) {
  server.Route("/f", Reply::Status(200, {}, "data"));
  const std::string nowhere = dir / "missing-dir/out.bin";
  request.outputPath = nowhere.c_str();
  EXPECT_EQ(Fetch(server.Url("/f")), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teLocalFile);

  request.outputPath = "/dev/full";
  EXPECT_EQ(Fetch(server.Url("/f")), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teDiskFull);
}

TEST_F(TransferTest, RedirectToAnotherServer) {
  TestHttpServer other;
  other.Route("/final", Reply::Html("second"));
  server.Route("/start", Reply::Redirect(302, other.Url("/final#top")));
  ASSERT_EQ(Fetch(server.Url("/start")), TransferResult::Done);
  EXPECT_EQ(Output(), "second");
  EXPECT_EQ(std::string(request.finalUrl), other.Url("/final"));
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
  EXPECT_EQ(other.ConnectionsAccepted(), 1);
  EXPECT_EQ(other.Requests()[0].Header("Host"), other.HostPort());
  EXPECT_EQ(other.Requests()[0].target, "/final") << "the fragment is never requested";
}

TEST_F(TransferTest, ChallengeThenCredentials) {
  server.Route("/private", testing_support::RequireBasicAuth("user", "secret", Reply::Html("inside")));
  request.user = "user";
  request.password = "secret";
  ASSERT_EQ(Fetch(server.Url("/private")), TransferResult::Done);
  EXPECT_EQ(Output(), "inside");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
  for (const std::string& text : sendingTexts) EXPECT_EQ(text.find("Authorization"), std::string::npos);

  request.password = "wrong";
  EXPECT_EQ(Fetch(server.Url("/private")), TransferResult::Failed);
  EXPECT_EQ(transfer.error, TransferError::teHttpStatus);
  EXPECT_EQ(transfer.status, 401);
}

// Credentials belong to the scheme, host and port they were given for:
// whatever answers 401 elsewhere gets nothing, and each server's own record
// of what arrived shows it.
TEST_F(TransferTest, CredentialsGoOnlyWhereTheyBelong) {
  TestHttpServer other;
  HostCache cache;
  // Other names for this same loopback server, without any DNS.
  cache.Add("localhost", ::inet_addr("127.0.0.1"));
  cache.Add("user@127.0.0.1", ::inet_addr("127.0.0.1"));
  harness.net.cache = &cache;
  const std::string port = std::to_string(server.Port());
  const std::string otherPort = std::to_string(other.Port());
  const auto challenge = testing_support::RequireBasicAuth("user", "secret", Reply::Html("ok"));
  const auto open =
      testing_support::Handler([](const testing_support::ReceivedRequest&) { return Reply::Html("ok"); });
  struct Case {
    const char* name;
    std::string start;     // answers 302 to location (after a challenge when private)
    std::string location;  // on target
    TestHttpServer* target;
    bool targetChallenges;
    std::string belongTo;  // where the credentials were given for; empty: the start
    bool credentialsExpected;
    std::string reason;  // of the failure, when the target's 401 is refused
  } cases[] = {
      {"private, then same host and port", "/private", server.Url("/target"), &server, true, "", true, ""},
      {"private, then another host name", "/private", "http://localhost:" + port + "/target", &server, false,
       "", false, ""},
      {"private, then other port", "/private", other.Url("/target"), &other, false, "", false, ""},
      {"private, then user name in Location", "/private", "http://user@127.0.0.1:" + port + "/target",
       &server, false, "", false, ""},
      {"public, then 401 at another host name", "/public", "http://localhost:" + port + "/target", &server,
       true, "", false, "credentials withheld from localhost:" + port + ", HTTP 401"},
      {"public, then 401 at another port", "/public", other.Url("/target"), &other, true, "", false,
       "credentials withheld from 127.0.0.1:" + otherPort + ", HTTP 401"},
      {"public, then 401 at the same host and port", "/public", server.Url("/target"), &server, true, "",
       true, ""},
      {"given for https, asked over http", "/public", server.Url("/target"), &server, true,
       "https://127.0.0.1:" + port + "/", false,
       "credentials withheld from 127.0.0.1:" + port + " over plain http, HTTP 401"},
      {"given for the entry, asked by the address itself", "/public", other.Url("/target"), &other, true,
       server.Url("/"), false, "credentials withheld from 127.0.0.1:" + otherPort + ", HTTP 401"},
  };
  request.user = "user";
  request.password = "secret";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/private",
                 testing_support::RequireBasicAuth("user", "secret", Reply::Redirect(302, c.location)));
    server.Route("/public", Reply::Redirect(302, c.location));
    c.target->Route("/target", c.targetChallenges ? challenge : open);
    const std::size_t before = c.target->RequestCount();
    request.credentialsFor = c.belongTo.empty() ? nullptr : c.belongTo.c_str();
    const TransferResult result = Fetch(server.Url(c.start));
    const auto requests = c.target->Requests();
    bool sent = false;
    for (std::size_t i = before; i < requests.size(); ++i) {
      if (requests[i].target == "/target" && requests[i].HasHeader("Authorization")) sent = true;
    }
    EXPECT_EQ(sent, c.credentialsExpected);
    if (c.reason.empty()) {
      EXPECT_EQ(result, TransferResult::Done);
      EXPECT_EQ(std::string(request.finalUrl), c.location);
    } else {
      EXPECT_EQ(result, TransferResult::Failed);
      EXPECT_EQ(transfer.error, TransferError::teCredentialsWithheld);
      char text[200];
      DescribeTransferError(transfer, text, sizeof text);
      EXPECT_EQ(std::string(text), c.reason);
    }
  }
}

TEST_F(TransferTest, NotModified) {
  server.Route("/page", testing_support::NotModifiedWhenAsked(Reply::Html("fresh")));
  const DateStamp since{1, 1, 2001, 0, 0, 0};
  request.ifModifiedSince = &since;

  EXPECT_EQ(Fetch(server.Url("/page")), TransferResult::NotModified);
  EXPECT_FALSE(FileExists(output.c_str())) << "a missing copy is not created";
  EXPECT_TRUE(server.Requests().back().HasHeader("If-Modified-Since"));

  dir.Write("out.bin", "stored copy");
  ASSERT_TRUE(SetFileDate(output.c_str(), since));
  const DateStamp before = DateNow();
  EXPECT_EQ(Fetch(server.Url("/page")), TransferResult::NotModified);
  EXPECT_EQ(StepTransfer(transfer), TransferResult::NotModified) << "the result stays";
  DateStamp dated;
  ASSERT_TRUE(GetFileDate(output.c_str(), &dated));
  EXPECT_GE(DaysBetween(dated, before), 0);
  EXPECT_EQ(dated.year, before.year);
  EXPECT_EQ(Output(), "stored copy");
}

TEST_F(TransferTest, PostAnsweredByRedirect) {
  server.Route("/form", Reply::Redirect(302, "/done"));
  server.Route("/done?a=1&b=2", Reply::Html("thanks"));
  const char body[] = "a=1&b=2";
  request.method = HttpMethod::hmPost;
  request.body = body;
  request.bodyLength = 7;
  ASSERT_EQ(Fetch(server.Url("/form")), TransferResult::Done);
  EXPECT_EQ(Output(), "thanks");
  EXPECT_EQ(request.method, HttpMethod::hmPost) << "restored when the request is over";
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "a=1&b=2");
  EXPECT_EQ(requests[0].Header("Content-Length"), "7");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, "/done?a=1&b=2");
  EXPECT_TRUE(requests[1].body.empty());
}

TEST_F(TransferTest, ThroughAProxy) {
  TestHttpServer proxy;
  proxy.Route("/via-proxy", Reply::Html("proxied"));
  request.useProxy = true;
  request.proxyHost = "127.0.0.1";
  request.proxyPort = proxy.Port();
  ASSERT_EQ(Fetch(server.Url("/via-proxy")), TransferResult::Done);
  EXPECT_EQ(Output(), "proxied");
  EXPECT_EQ(server.RequestCount(), 0u);
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, server.Url("/via-proxy"));
  EXPECT_EQ(requests[0].Header("Host"), server.HostPort());
}

TEST_F(TransferTest, ReusedForTheNextAddress) {
  server.Route("/one", Reply::Status(404));
  server.Route("/two", Reply::Html("two"));
  EXPECT_EQ(Fetch(server.Url("/one")), TransferResult::Failed);
  EXPECT_EQ(Fetch(server.Url("/two")), TransferResult::Done);
  EXPECT_EQ(transfer.error, TransferError::teNone);
  EXPECT_EQ(Output(), "two");
}

}  // namespace
}  // namespace qvl

namespace qvl {
namespace {

// A body up to the request's memory limit never becomes a file; a larger
// one is written whole, the bytes held before it grew included.
TEST_F(TransferTest, BodiesWithinTheMemoryLimitAreHeldOthersGoToTheFile) {
  request.memoryLimit = 1000;
  const std::string small(1000, 's');
  const std::string large = std::string(999, 'a') + std::string(5000, 'b');
  struct Case {
    const char* name;
    Reply reply;
    const std::string& body;
    bool held;
  } cases[] = {
      {"at the limit", Reply::Html(small), small, true},
      {"at the limit, in pieces", Reply::Html(small).InPieces(7, 0), small, true},
      {"past the limit in pieces", Reply::Html(large).InPieces(300, 0), large, false},
      {"chunked past the limit",
       Reply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e7\r\n" + large.substr(0, 999) +
                  "\r\n1388\r\n" + large.substr(999) + "\r\n0\r\n\r\n"),
       large, false},
  };
  for (const Case& c : cases) {
    std::remove(output.c_str());
    server.Route("/page", c.reply);
    ASSERT_EQ(Fetch(server.Url("/page")), TransferResult::Done) << c.name;
    EXPECT_EQ(request.bodyHeld, c.held) << c.name;
    if (c.held) {
      EXPECT_EQ(request.heldBody, c.body) << c.name;
      EXPECT_FALSE(FileExists(output.c_str())) << c.name << ": no file for a held body";
    } else {
      EXPECT_EQ(Output(), c.body) << c.name;
    }
  }
}

}  // namespace
}  // namespace qvl
