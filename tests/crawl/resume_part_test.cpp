// SPDX-License-Identifier: GPL-3.0-or-later
// Big files cut short and resumed by the next crawl, against a server whose
// answers to Range and If-Range each test picks: the rest appended, every
// answer that does not fit started over, the cut part never at the stored
// file's place, and parts no longer wanted removed.
#include "crawl/resume_part.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crawl/local_storage.h"
#include "crawl_fixture.h"
#include "support/compressed.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::FakeCrawlHost;
using testing_support::ReadWholeFile;
using testing_support::ReceivedRequest;
using testing_support::Reply;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

constexpr std::size_t kSize = 3 << 20;
constexpr std::size_t kCut = 2 << 20;

// Bytes that differ at every offset that matters, so a join at the wrong
// place cannot pass for the file.
std::string Version(char tag) {
  std::string bytes(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096 + tag) & 0xff);
  return bytes;
}

// How the server answers a request that carries a Range.
enum class RangeAnswer {
  Honour,         // 206 of the rest while If-Range names the current version, else 200
  Ignore,         // 200 with the whole file
  WrongStart,     // 206 from a byte other than the one asked
  WrongTotal,     // 206 of the rest, but naming another whole length
  IgnoreIfRange,  // 206 of the rest of the current version, whatever If-Range says
};

// One big file: the first answer is cut after kCut bytes (the connection
// closes, or is held open with holdCut), later answers follow answer.
class BigFile {
 public:
  BigFile(std::string etag, std::string lastModified = "")
      : etag_(std::move(etag)), lastModified_(std::move(lastModified)), body_(Version('a')) {}
  // A page of kSize bytes instead.
  BigFile(std::string etag, std::string page, std::string type)
      : etag_(std::move(etag)), body_(std::move(page)), type_(std::move(type)) {}

  Reply Answer(const ReceivedRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cutNext_) {
      cutNext_ = false;
      Reply reply = Reply::Status(200, Headers(std::to_string(kSize)), body_.substr(0, kCut));
      return holdCut_ ? reply.Hold() : reply;
    }
    const std::string range = request.Header("Range");
    if (range.empty() || answer_ == RangeAnswer::Ignore) return Reply::Status(200, Headers(""), body_);
    const std::size_t from = std::stoul(range.substr(range.find('=') + 1));
    const std::string ifRange = request.Header("If-Range");
    const bool current =
        (!etag_.empty() && ifRange == etag_) || (!lastModified_.empty() && ifRange == lastModified_);
    if (answer_ == RangeAnswer::Honour && !current) return Reply::Status(200, Headers(""), body_);
    const std::size_t start = answer_ == RangeAnswer::WrongStart ? from - 1000 : from;
    const std::size_t total = answer_ == RangeAnswer::WrongTotal ? kSize + 1 : kSize;
    auto headers = Headers("");
    headers.push_back({"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(kSize - 1) +
                                            "/" + std::to_string(total)});
    return Reply::Status(206, headers, body_.substr(start));
  }
  // The file changes on the server: new bytes, a new ETag.
  void Change(std::string etag) {
    std::lock_guard<std::mutex> lock(mutex_);
    etag_ = std::move(etag);
    body_ = Version('b');
  }
  void Follow(RangeAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
  }
  void HoldTheCut() { holdCut_ = true; }
  std::string Body() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return body_;
  }

 private:
  std::vector<std::pair<std::string, std::string>> Headers(const std::string& length) const {
    std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", type_}};
    if (!length.empty()) headers.push_back({"Content-Length", length});
    if (!etag_.empty()) headers.push_back({"ETag", etag_});
    if (!lastModified_.empty()) headers.push_back({"Last-Modified", lastModified_});
    return headers;
  }

  mutable std::mutex mutex_;
  std::string etag_;
  std::string lastModified_;
  std::string body_;
  std::string type_ = "application/octet-stream";
  bool cutNext_ = true;
  bool holdCut_ = false;
  RangeAnswer answer_ = RangeAnswer::Honour;
};

class ResumeTest : public CrawlFixture {
 protected:
  // The route shares the file: it outlives the test's own reference.
  void Serve(const std::shared_ptr<BigFile>& file) {
    server_.Route("/index.htm", Reply::Html("<a href=\"big.bin\">big</a>"));
    server_.Route("/big.bin", [file](const ReceivedRequest& request) { return file->Answer(request); });
    AddEntry(server_.Url("/index.htm"), 2).Other = 1;
    prefs_.MaxConnections = 1;
  }
  std::string Stored() const { return base_ + "/127.0.0.1/big.bin"; }
  std::string Parts() const { return Companion(CompanionKind::Parts); }
  // The part files in the parts directory, with their sizes.
  std::vector<std::pair<std::string, std::uintmax_t>> PartFiles() const {
    std::vector<std::pair<std::string, std::uintmax_t>> found;
    std::error_code error;
    for (fs::directory_iterator it(Parts(), error), end; it != end; it.increment(error)) {
      if (it->path().extension() == ".part") found.push_back({it->path().string(), it->file_size(error)});
    }
    return found;
  }
  std::vector<ReceivedRequest> RequestsFor(const std::string& path) const {
    std::vector<ReceivedRequest> found;
    for (const ReceivedRequest& request : server_.Requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }
  // A crawl in which the stored path never holds anything but the whole file.
  CrawlSummary CrawlWatchingTheStoredPath(const std::string& whole) {
    FakeCrawlHost host;
    host.onPass = [this, &whole](FakeCrawlHost&) {
      std::error_code error;
      const auto size = fs::file_size(Stored(), error);
      if (!error && (size != whole.size() || ReadWholeFile(Stored()) != whole)) partSeenAtStoredPath_ = true;
    };
    return Crawl(false, &host);
  }
  // The first crawl: the body is cut after kCut bytes.
  void CutFirstCrawl() {
    Crawl(true);
    EXPECT_FALSE(fs::exists(Stored()));
    const auto parts = PartFiles();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].second, kCut);
  }

  TestHttpServer server_;
  bool partSeenAtStoredPath_ = false;
};

TEST_F(ResumeTest, TheRestIsAppendedAndTheFileIsWhole) {
  auto file = std::make_shared<BigFile>("\"v1\"");
  Serve(file);
  CutFirstCrawl();
  const CrawlSummary summary = CrawlWatchingTheStoredPath(file->Body());
  EXPECT_EQ(summary.succeeded, 2);
  EXPECT_TRUE(ReadWholeFile(Stored()) == file->Body()) << "the file is not the server's";
  EXPECT_FALSE(partSeenAtStoredPath_);
  const auto requests = RequestsFor("/big.bin");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("Range"), "bytes=" + std::to_string(kCut) + "-");
  EXPECT_EQ(requests[1].Header("If-Range"), "\"v1\"");
  EXPECT_EQ(requests[1].Header("Accept-Encoding"), "identity");
  EXPECT_FALSE(requests[1].HasHeader("If-None-Match"));
  EXPECT_FALSE(fs::exists(Parts())) << "a part that became the file is gone";
}

// Every answer that is not the rest of the same version starts over: the
// file stored is then the server's current one, whole, never a join.
TEST_F(ResumeTest, AnAnswerThatDoesNotFitStartsOver) {
  struct Case {
    const char* name;
    RangeAnswer answer;
    bool changed;
    std::size_t requests;  // for big.bin in the second crawl
  };
  const Case cases[] = {
      {"a 200 instead of 206 (Range ignored)", RangeAnswer::Ignore, false, 1},
      {"a changed ETag, If-Range honoured", RangeAnswer::Honour, true, 1},
      {"a changed ETag, If-Range ignored", RangeAnswer::IgnoreIfRange, true, 2},
      {"a Content-Range from another byte", RangeAnswer::WrongStart, false, 2},
      {"a Content-Range of another length", RangeAnswer::WrongTotal, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base_);
    project_->Entries.Clear();
    partSeenAtStoredPath_ = false;
    auto file = std::make_shared<BigFile>("\"v1\"");
    Serve(file);
    CutFirstCrawl();
    if (c.changed) file->Change("\"v2\"");
    file->Follow(c.answer);
    const std::size_t before = RequestsFor("/big.bin").size();
    const CrawlSummary summary = CrawlWatchingTheStoredPath(file->Body());
    EXPECT_EQ(summary.succeeded, 2);
    EXPECT_TRUE(ReadWholeFile(Stored()) == file->Body()) << "two versions joined, or bytes lost";
    EXPECT_FALSE(partSeenAtStoredPath_);
    const auto requests = RequestsFor("/big.bin");
    EXPECT_EQ(requests.size() - before, c.requests);
    // Asked again, it is for the whole body.
    if (c.requests == 2) {
      EXPECT_FALSE(requests.back().HasHeader("Range"));
    }
  }
}

// Whether a cut part is kept depends on what could tell its version and on
// its coding: a weak ETag names no exact bytes, a coded body's range would
// be of the coded bytes.
TEST_F(ResumeTest, APartIsKeptOnlyWhenItsVersionCanBeNamed) {
  struct Case {
    const char* name;
    std::string etag;
    std::string lastModified;
    std::string ifRange;  // what the second request names; empty: no Range at all
  };
  const std::string date = "Tue, 01 Feb 2000 03:04:05 GMT";
  const Case cases[] = {
      {"a strong ETag", "\"s\"", date, "\"s\""},
      {"a weak ETag and a date", "W/\"w\"", date, date},
      {"a date only", "", date, date},
      {"a weak ETag only", "W/\"w\"", "", ""},
      {"nothing", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base_);
    project_->Entries.Clear();
    auto file = std::make_shared<BigFile>(c.etag, c.lastModified);
    Serve(file);
    Crawl(true);
    EXPECT_EQ(PartFiles().size(), c.ifRange.empty() ? 0u : 1u);
    const std::size_t before = RequestsFor("/big.bin").size();
    EXPECT_EQ(Crawl(false).succeeded, 2);
    EXPECT_TRUE(ReadWholeFile(Stored()) == file->Body());
    const auto requests = RequestsFor("/big.bin");
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().HasHeader("Range"), !c.ifRange.empty());
    EXPECT_EQ(requests.back().Header("If-Range"), c.ifRange);
  }
}

TEST_F(ResumeTest, ACodedBodyIsNotKept) {
  const std::string whole = Version('z');
  const std::string coded = testing_support::Compress(whole, testing_support::Wrapper::Gzip);
  std::atomic<int> asked{0};
  server_.Route("/index.htm", Reply::Html("<a href=\"big.bin\">big</a>"));
  server_.Route("/big.bin", [&](const ReceivedRequest&) {
    const bool first = asked++ == 0;
    return Reply::Status(200,
                         {{"Content-Encoding", "gzip"},
                          {"ETag", "\"g\""},
                          {"Content-Length", std::to_string(first ? coded.size() + 100 : coded.size())}},
                         coded);
  });
  AddEntry(server_.Url("/index.htm"), 2).Other = 1;
  Crawl(true);
  EXPECT_TRUE(PartFiles().empty());
  EXPECT_EQ(Crawl(false).succeeded, 2);
  EXPECT_FALSE(RequestsFor("/big.bin").back().HasHeader("Range"));
}

TEST_F(ResumeTest, ACancelledTransferResumesWhereItsPartEnds) {
  auto file = std::make_shared<BigFile>("\"v1\"");
  file->HoldTheCut();
  Serve(file);
  FakeCrawlHost host;
  host.onPass = [this](FakeCrawlHost& h) {
    const auto parts = PartFiles();
    if (!parts.empty() && parts[0].second >= kCut / 2) h.Cancel();
  };
  const CrawlSummary cancelled = Crawl(true, &host);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(fs::exists(Stored()));
  const auto parts = PartFiles();
  ASSERT_EQ(parts.size(), 1u);
  const std::uintmax_t kept = parts[0].second;
  EXPECT_GE(kept, kCut / 2);
  EXPECT_EQ(CrawlWatchingTheStoredPath(file->Body()).succeeded, 2);
  EXPECT_TRUE(ReadWholeFile(Stored()) == file->Body());
  EXPECT_FALSE(partSeenAtStoredPath_);
  EXPECT_EQ(RequestsFor("/big.bin").back().Header("Range"), "bytes=" + std::to_string(kept) + "-");
}

// A page too large to be held in memory is resumed too, then scanned whole:
// the link near its end, after the cut, is followed.
TEST_F(ResumeTest, ABigPageIsResumedAndScannedWhole) {
  std::string page = "<html><body>";
  while (page.size() < kSize - 100) page += "<p>filler text of a long page</p>\n";
  page += "<a href=\"tail.htm\">tail</a></body></html>";
  page.resize(kSize, ' ');
  auto file = std::make_shared<BigFile>("\"p1\"", page, "text/html");
  server_.Route("/index.htm", Reply::Html("<a href=\"big.htm\">big</a>"));
  server_.Route("/big.htm", [file](const ReceivedRequest& request) { return file->Answer(request); });
  server_.Route("/tail.htm", Reply::Html("<p>the tail</p>"));
  AddEntry(server_.Url("/index.htm"), 3);
  prefs_.MaxConnections = 1;
  Crawl(true);
  ASSERT_EQ(PartFiles().size(), 1u);
  EXPECT_EQ(PartFiles()[0].second, kCut);
  EXPECT_EQ(Crawl(false).succeeded, 3);
  EXPECT_EQ(RequestsFor("/big.htm").back().Header("Range"), "bytes=" + std::to_string(kCut) + "-");
  EXPECT_EQ(RequestsFor("/tail.htm").size(), 1u);
  EXPECT_NE(ReadWholeFile(base_ + "/127.0.0.1/big.htm").find("tail.htm"), std::string::npos);
}

TEST_F(ResumeTest, ATimedOutTransferResumes) {
  auto file = std::make_shared<BigFile>("\"v1\"");
  file->HoldTheCut();
  Serve(file);
  prefs_.TimeOut = 1;
  CutFirstCrawl();
  EXPECT_NE(ReadWholeFile(Companion(CompanionKind::Log)).find("timed out"), std::string::npos);
  prefs_.TimeOut = 20;
  EXPECT_EQ(Crawl(false).succeeded, 2);
  EXPECT_TRUE(ReadWholeFile(Stored()) == file->Body());
  EXPECT_EQ(RequestsFor("/big.bin").back().Header("Range"), "bytes=" + std::to_string(kCut) + "-");
}

TEST_F(ResumeTest, ThePartOfAnAddressNoLongerLinkedGoes) {
  auto file = std::make_shared<BigFile>("\"v1\"");
  Serve(file);
  CutFirstCrawl();
  server_.Route("/index.htm", Reply::Html("<p>nothing big any more</p>"));
  project_->DaysUpdate = 0;
  EXPECT_EQ(Crawl(false).succeeded, 1);
  EXPECT_FALSE(fs::exists(Parts()));
  EXPECT_EQ(RequestsFor("/big.bin").size(), 1u);
}

TEST_F(ResumeTest, ASmallFileCutShortIsFetchedWholeAgain) {
  const std::string body(300 * 1024, 's');
  std::atomic<int> asked{0};
  server_.Route("/index.htm", Reply::Html("<a href=\"small.bin\">s</a>"));
  server_.Route("/small.bin", [&](const ReceivedRequest&) {
    if (asked++ == 0) {
      return Reply::Status(200, {{"ETag", "\"s\""}, {"Content-Length", std::to_string(body.size())}},
                           body.substr(0, 1000));
    }
    return Reply::Status(200, {{"ETag", "\"s\""}}, body);
  });
  AddEntry(server_.Url("/index.htm"), 2).Other = 1;
  Crawl(true);
  EXPECT_FALSE(fs::exists(Parts()));
  EXPECT_EQ(Crawl(false).succeeded, 2);
  EXPECT_EQ(ReadWholeFile(base_ + "/127.0.0.1/small.bin"), body);
  EXPECT_FALSE(RequestsFor("/small.bin").back().HasHeader("Range"));
}

// The part record's file: what is written reads back, and anything that is
// not a whole record of ours reads as none.
TEST(PartRecordFile, ReadsBackWhatIsWrittenAndNothingElse) {
  const PartRecord record{"http://h/big.bin", "\"v1\"", "Tue, 01 Feb 2000 03:04:05 GMT", 3145728};
  const std::string text = FormatPartRecord(record);
  EXPECT_EQ(ParsePartRecord(text), record);
  EXPECT_EQ(ParsePartRecord(FormatPartRecord({"http://h/x", "", "date", -1})),
            (PartRecord{"http://h/x", "", "date", -1}));
  struct Case {
    const char* name;
    std::string text;
  };
  const Case refused[] = {
      {"cut short", text.substr(0, text.size() - 1)},
      {"empty", ""},
      {"another header", "Vix Quorvalen part 2" + text.substr(text.find('\n'))},
      {"a line more", text + "x\n"},
      {"a weak ETag", FormatPartRecord({"http://h/x", "W/\"w\"", "", 5})},
      {"no validator", FormatPartRecord({"http://h/x", "", "", 5})},
      {"a total that is no number", "Vix Quorvalen part 1\nhttp://h/x\n\"e\"\n\n12a\n"},
      {"a control byte", "Vix Quorvalen part 1\nhttp://h/\x01\n\"e\"\n\n12\n"},
  };
  for (const Case& c : refused) EXPECT_FALSE(ParsePartRecord(c.text).has_value()) << c.name;
}

}  // namespace
}  // namespace qvl
