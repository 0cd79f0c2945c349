// SPDX-License-Identifier: GPL-3.0-or-later
// A host that stays busy in a whole crawl: its addresses wait for it once,
// together, and then fail as busy instead of each waiting on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "crawl/local_storage.h"
#include "crawl_fixture.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::ReadWholeFile;
using testing_support::Reply;
using testing_support::TestHttpServer;

TEST_F(CrawlFixture, AHostThatStaysBusyIsWaitedForOnce) {
  TestHttpServer server;
  std::string index;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    index += "<a href=\"" + name + "\">x</a>";
    server.Route("/" + name, Reply::Status(503, {{"Retry-After", "1"}}, "busy"));
  }
  server.Route("/index.htm", Reply::Html(index));
  AddEntry(server.Url("/index.htm"), 2);
  const auto start = std::chrono::steady_clock::now();
  const CrawlSummary summary = Crawl(true);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.finished, 9);
  // Each waits for the one hold at most once: a second busy answer, or
  // one after waiting out another's hold, ends the address.
  EXPECT_LE(server.RequestCount(), 1u + 2 * 8);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  std::size_t busy = 0;
  for (std::size_t at = log.find("(server busy (HTTP 503))"); at != std::string::npos;
       at = log.find("(server busy (HTTP 503))", at + 1)) {
    ++busy;
  }
  EXPECT_EQ(busy, 8u) << log;
}

}  // namespace
}  // namespace qvl
