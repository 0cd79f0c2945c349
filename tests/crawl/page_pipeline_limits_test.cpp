// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed bodies in a whole crawl: the per-file limit and the free-space
// floor count the body as it is stored, not as it came over the wire, and a
// page coded twice is still read as a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crawl/local_storage.h"
#include "crawl_fixture.h"
#include "support/compressed.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::Compress;
using testing_support::CrawlFixture;
using testing_support::ReadWholeFile;
using testing_support::Reply;
using testing_support::TestHttpServer;
using testing_support::Wrapper;
namespace fs = std::filesystem;

Reply Gzipped(const std::string& body, const char* type = "application/octet-stream") {
  return Reply::Status(200, {{"Content-Type", type}, {"Content-Encoding", "gzip"}},
                       Compress(body, Wrapper::Gzip));
}

class CompressedCrawlTest : public CrawlFixture {
 protected:
  void SetUp() override {
    server_.Route("/index.htm", Reply::Html("<a href=\"bomb.bin\">b</a> <a href=\"small.bin\">s</a>"));
    AddEntry(server_.Url("/index.htm"), 2).Other = 1;
  }
  TestHttpServer server_;
};

TEST_F(CompressedCrawlTest, TheFileLimitCountsDecodedBytes) {
  const std::string small(100 * 1024, 's');
  server_.Route("/bomb.bin", Gzipped(std::string(4 << 20, '\0')));
  server_.Route("/small.bin", Gzipped(small));
  prefs_.MaxFileMb = 1;
  const CrawlSummary summary = Crawl(true);
  EXPECT_EQ(summary.succeeded, 2);
  EXPECT_FALSE(fs::exists(base_ + "/127.0.0.1/bomb.bin"));
  EXPECT_EQ(ReadWholeFile(base_ + "/127.0.0.1/small.bin"), small);
  EXPECT_NE(
      ReadWholeFile(Companion(CompanionKind::Log)).find("bomb.bin (larger than the limit of 1 MB per file)"),
      std::string::npos);
}

TEST_F(CompressedCrawlTest, TheFreeSpaceFloorCountsDecodedBytes) {
  // A few kilobytes on the wire, in pieces, that unpack to 3 MB.
  server_.Route("/bomb.bin", Gzipped(std::string(3 << 20, 'x')).InPieces(256, 5));
  server_.Route("/small.bin", Gzipped("small"));
  prefs_.MaxConnections = 1;
  prefs_.MinDisk = 10;
  // Room for the two addresses to start; then the disk fills.
  int calls = 0;
  services_.freeMegabytes = [&calls](const char*) { return ++calls <= 2 ? 50L : 9L; };
  const CrawlSummary summary = Crawl(true);
  EXPECT_TRUE(summary.lowDiskSpace);
  EXPECT_FALSE(fs::exists(base_ + "/127.0.0.1/bomb.bin"));
  EXPECT_NE(ReadWholeFile(Companion(CompanionKind::Log)).find("bomb.bin (less than 10 MB left on the disk)"),
            std::string::npos);
}

TEST_F(CompressedCrawlTest, APageCodedTwiceIsScannedAndItsLinksFollowed) {
  const std::string page = "<title>Twice</title><a href=\"small.bin\">s</a>";
  server_.Route("/index.htm",
                Reply::Status(200, {{"Content-Type", "text/html"}, {"Content-Encoding", "gzip, gzip"}},
                              Compress(Compress(page, Wrapper::Gzip), Wrapper::Gzip)));
  server_.Route("/small.bin", Gzipped("small"));
  const CrawlSummary summary = Crawl(true);
  EXPECT_EQ(summary.succeeded, 2);
  EXPECT_EQ(ReadWholeFile(base_ + "/127.0.0.1/small.bin"), "small");
  EXPECT_NE(ReadWholeFile(base_ + "/127.0.0.1/index.htm").find("Twice"), std::string::npos);
}

}  // namespace
}  // namespace qvl
