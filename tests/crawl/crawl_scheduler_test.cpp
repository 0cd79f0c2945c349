// SPDX-License-Identifier: GPL-3.0-or-later
// Whole crawls against the scriptable test server, through the fake host.
#include "crawl/crawl_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "crawl/crawl_database.h"
#include "crawl_fixture.h"
#include "support/test_http_server.h"
#include "support/transfer_harness.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::FakeCrawlHost;
using testing_support::ReadWholeFile;
using testing_support::Reply;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

const char kGif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";

// A loopback port that was free a moment ago: nothing accepts on it.
int ClosedPort() {
  TestHttpServer probe;
  return probe.Port();
}

Reply Gif() {
  return Reply::Status(200, {{"Content-Type", "image/gif"}}, std::string(kGif, sizeof kGif - 1));
}

class CrawlTest : public CrawlFixture {
 protected:
  void SetUp() override {
    server_.Route("/index.htm",
                  Reply::Html("<html><head><title> Tom & \"Jerry\" &lt;b&gt; </title></head><body>"
                              "<a href=\"a.htm\">A</a> <a href=\"sub/b.htm\">B</a> <img src=\"logo.gif\">"
                              "<a href=\"mailto:boss@site.example\">mail</a> write to info@site.example"
                              "</body></html>"));
    server_.Route("/a.htm", Reply::Html("<title>A</title><a href=\"index.htm\">home</a><img src=\"logo.gif\">"
                                        "<a href=\"missing.htm\">gone</a>"));
    server_.Route("/sub/b.htm", Reply::Html("<a href=\"../a.htm#top\">A</a><img src=\"../logo.gif\">"));
    server_.Route("/logo.gif", Gif());
    start_ = server_.Url("/index.htm");
    AddEntry(start_, 3);
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    // Each crawl asks for robots.txt first; the tests here are about the rest.
    for (const auto& request : server_.Requests()) {
      if (request.path != "/robots.txt") paths.push_back(request.path);
    }
    return paths;
  }

  TestHttpServer server_;
  std::string start_;
};

TEST_F(CrawlTest, RebuildStoresThePagesRewritesLinksAndWritesTheReports) {
  project_->ExtractEmail = 1;
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_EQ(summary.finished, 5);
  EXPECT_EQ(summary.succeeded, 4);
  EXPECT_FALSE(summary.cancelled);

  const std::string dir = base_ + "/127.0.0.1";
  EXPECT_EQ(ReadWholeFile(dir + "/logo.gif"), std::string(kGif, sizeof kGif - 1));
  const std::string b = ReadWholeFile(dir + "/b.htm");
  EXPECT_NE(b.find("href=\"a.htm#top\" OLDREF=\"../a.htm#top\""), std::string::npos) << b;
  // A failed page is replaced by the error page, so links to it still open.
  EXPECT_NE(ReadWholeFile(dir + "/missing.htm").find(server_.Url("/missing.htm")), std::string::npos);
  // The description is text: the title's references are read, once.
  EXPECT_EQ(std::string(project_->Entries.Get(0)->Description), "Tom & \"Jerry\" <b>");

  const std::string index = ReadWholeFile(Companion(CompanionKind::IndexPage));
  EXPECT_NE(index.find("<meta charset=\"utf-8\">"), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"127.0.0.1/index.htm\">Tom &amp; &quot;Jerry&quot; &lt;b&gt;</a>"),
            std::string::npos)
      << index;
  EXPECT_EQ(ReadWholeFile(Companion(CompanionKind::EmailList)), "boss@site.example\ninfo@site.example\n");
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  EXPECT_NE(log.find("missing.htm (HTTP 404)"), std::string::npos) << log;
  EXPECT_NE(log.find("\n\n"), std::string::npos);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("4 of 5"), std::string::npos) << host.messages[0];
  EXPECT_NE(host.messages[0].find("2 e-mail"), std::string::npos);
  EXPECT_NE(host.lastCountText.find("4 of 5 stored, 1 of 5 failed"), std::string::npos) << host.lastCountText;

  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  const int failed = database.Find(server_.Url("/missing.htm").c_str());
  ASSERT_GE(failed, 0);
  EXPECT_EQ(database.Get(failed).state, UrlState::Failed);
  EXPECT_EQ(database.Get(database.Find(start_.c_str())).title, "Tom & \"Jerry\" &lt;b&gt;");
  // Nothing is left in the temporary files' place or half-copied.
  for (const auto& file : fs::recursive_directory_iterator(base_)) {
    EXPECT_EQ(file.path().string().find(".qvl-part"), std::string::npos) << file.path();
  }
}

TEST_F(CrawlTest, UpdateKeepsFreshFilesButRescansThemAndRetriesFailures) {
  Crawl(true);
  const std::size_t first = Paths().size();
  ASSERT_EQ(first, 5u);
  project_->RemoveUnused = 1;
  FakeCrawlHost host;
  host.answerYes = false;
  const CrawlSummary summary = Crawl(false, &host);
  // Only the failed address goes to the network again.
  const auto paths = Paths();
  ASSERT_EQ(paths.size(), first + 1);
  EXPECT_EQ(paths.back(), "/missing.htm");
  EXPECT_EQ(summary.finished, 5);
  // The fresh pages were scanned again, and the address that failed again
  // is still linked (its error page is what the links open): nothing is
  // unused, nothing is offered.
  EXPECT_TRUE(host.questions.empty()) << host.questions[0];
  EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/missing.htm"));

  project_->DaysUpdate = 0;
  Crawl(false);
  EXPECT_EQ(Paths().size(), first + 1 + 5);
}

TEST_F(CrawlTest, FailedUpdateKeepsTheGoodCopies) {
  Crawl(true);
  const std::string dir = base_ + "/127.0.0.1";
  const std::string pageBefore = ReadWholeFile(dir + "/a.htm");
  server_.Route("/a.htm", Reply::Status(500, {}, "broken"));
  server_.Route("/logo.gif", Reply::Hangup());
  project_->DaysUpdate = 0;
  // The kept copies are still linked: the removal of unused files leaves them.
  project_->RemoveUnused = 1;
  FakeCrawlHost host;
  host.answerYes = true;
  Crawl(false, &host);
  EXPECT_EQ(ReadWholeFile(dir + "/a.htm"), pageBefore);
  EXPECT_EQ(ReadWholeFile(dir + "/logo.gif"), std::string(kGif, sizeof kGif - 1));
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  EXPECT_EQ(database.Get(database.Find(server_.Url("/a.htm").c_str())).state, UrlState::Failed);
  EXPECT_EQ(database.Get(database.Find(server_.Url("/logo.gif").c_str())).state, UrlState::Failed);
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  EXPECT_NE(log.find("a.htm (HTTP 500)"), std::string::npos) << log;
  EXPECT_NE(log.find("logo.gif ("), std::string::npos) << log;

  // A rebuild knows no earlier state, yet the copies on disk are kept too.
  Crawl(true);
  EXPECT_EQ(ReadWholeFile(dir + "/a.htm"), pageBefore);
  EXPECT_EQ(ReadWholeFile(dir + "/logo.gif"), std::string(kGif, sizeof kGif - 1));
  ASSERT_TRUE(LoadDatabase(database));
  EXPECT_EQ(database.Get(database.Find(server_.Url("/a.htm").c_str())).state, UrlState::Failed);
}

TEST_F(CrawlTest, LinkRemovedUpstreamIsOfferedAndRemoved) {
  Crawl(true);
  ASSERT_TRUE(fs::exists(base_ + "/127.0.0.1/b.htm"));
  server_.Route("/index.htm", Reply::Html("<title>Home</title><a href=\"a.htm\">A</a>"));
  project_->RemoveUnused = 1;
  project_->DaysUpdate = 0;
  FakeCrawlHost host;
  Crawl(false, &host);
  // b.htm is gone from the site; missing.htm failed again, and its error
  // page stays for the links to it.
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].rfind("1 stored file is", 0), 0u) << host.questions[0];
  ASSERT_EQ(host.processing.size(), 1u);
  EXPECT_FALSE(fs::exists(base_ + "/127.0.0.1/b.htm"));
  EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/missing.htm"));
  EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/logo.gif"));
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  EXPECT_LT(database.Find(server_.Url("/sub/b.htm").c_str()), 0);
  EXPECT_GE(database.Find(server_.Url("/a.htm").c_str()), 0);
}

// Looking at the files of a large copy takes seconds: the front end shows
// how far it is, as it does for the removal itself.
TEST_F(CrawlTest, LookingForUnusedFilesOfALargeCopyShowsHowFar) {
  Crawl(true);
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  for (int i = 0; i < 20000; ++i) {
    const int record = database.Add(server_.Url("/gone/p" + std::to_string(i) + ".htm").c_str(),
                                    ("p" + std::to_string(i) + ".htm").c_str());
    ASSERT_GE(record, 0);
    database.Get(record).state = UrlState::Stored;
  }
  ASSERT_TRUE(database.Save(Companion(CompanionKind::Database).c_str()));
  const std::string gone = LocalPath(Layout(), server_.Url("/gone/p7.htm").c_str(), "p7.htm");
  ASSERT_TRUE(CreateDirectories(gone.substr(0, gone.rfind('/'))));
  std::ofstream(gone) << "gone";
  project_->RemoveUnused = 1;
  FakeCrawlHost host;
  Crawl(false, &host);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].rfind("1 stored file is", 0), 0u) << host.questions[0];
  EXPECT_EQ(host.processing, (std::vector<std::string>{"Processing|Looking for unused files...",
                                                       "Processing|Removing unused files..."}));
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(CrawlTest, APageTooLargeToHoldInMemoryIsScannedFromItsFile) {
  // Its only link comes after two megabytes of text.
  server_.Route("/index.htm", Reply::Html("<title>Big</title><p>" + std::string(2 * 1024 * 1024, 'x') +
                                          "</p><a href=\"a.htm\">A</a>")
                                  .InPieces(64 * 1024, 0));
  const CrawlSummary summary = Crawl(true);
  EXPECT_EQ(summary.succeeded, summary.finished - 1) << "all but a.htm's missing.htm";
  const std::string stored = ReadWholeFile(base_ + "/127.0.0.1/index.htm");
  EXPECT_GT(stored.size(), 2u * 1024 * 1024);
  EXPECT_NE(stored.find("href=\"a.htm\""), std::string::npos);
  EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/a.htm")) << "its link was followed";
}

TEST_F(CrawlTest, FilesThatCannotBeStoredAreFailuresNotSuccesses) {
  // A directory where a page and an image should go: neither can be moved
  // into place, whoever runs the test.
  const std::string dir = base_ + "/127.0.0.1";
  fs::create_directories(dir + "/a.htm/keep");
  fs::create_directories(dir + "/logo.gif/keep");
  const CrawlSummary summary = Crawl(true);
  EXPECT_EQ(summary.finished, 5);
  EXPECT_EQ(summary.succeeded, 2) << "index.htm and sub/b.htm only";
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  EXPECT_EQ(database.Get(database.Find(server_.Url("/a.htm").c_str())).state, UrlState::Failed);
  EXPECT_EQ(database.Get(database.Find(server_.Url("/logo.gif").c_str())).state, UrlState::Failed);
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  EXPECT_NE(log.find("a.htm (the file could not be stored: Is a directory)"), std::string::npos) << log;
  EXPECT_NE(log.find("logo.gif (the file could not be stored: Is a directory)"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(dir + "/a.htm/keep")) << "what was in the way is left alone";
}

TEST_F(CrawlTest, FailuresSayWhyInTheLogAndTheRow) {
  // A port nobody listens on, and a name that does not resolve.
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/a.htm";
  server_.Route("/index.htm", Reply::Html("<a href=\"gone.htm\">1</a><a href=\"" + refused +
                                          "\">2</a><a href=\"http://nowhere.invalid/b.htm\">3</a>"
                                          "<a href=\"nm.htm\">4</a>"));
  // Not modified, although nothing asked: there is no copy to keep.
  server_.Route("/nm.htm", Reply::Status(304));
  project_->Entries.Get(0)->External = 1;
  testing_support::UnknownNamesResolver resolver;
  services_.resolver = &resolver;
  FakeCrawlHost host;
  Crawl(true, &host);
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  EXPECT_NE(log.find("gone.htm (HTTP 404)"), std::string::npos) << log;
  EXPECT_NE(log.find(refused + " (connection refused)"), std::string::npos) << log;
  EXPECT_NE(log.find("http://nowhere.invalid/b.htm (host name not resolved)"), std::string::npos) << log;
  EXPECT_NE(log.find("nm.htm (not modified (304), but no copy is stored)"), std::string::npos) << log;
  EXPECT_NE(ReadWholeFile(base_ + "/127.0.0.1/nm.htm").find("nm.htm"), std::string::npos) << "the error page";
  for (const char* reason :
       {"Failed: HTTP 404", "Failed: connection refused", "Failed: host name not resolved"}) {
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), reason), host.statuses.end()) << reason;
  }
}

TEST_F(CrawlTest, OneConnectionFetchesInQueueOrder) {
  prefs_.MaxConnections = 1;
  FakeCrawlHost host;
  Crawl(true, &host);
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{"/index.htm", "/a.htm", "/sub/b.htm", "/logo.gif", "/missing.htm"}));
  EXPECT_EQ(host.highestRow, 0);
}

TEST_F(CrawlTest, UpdateWithoutADatabaseBehavesAsARebuild) {
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(false, &host);
  EXPECT_EQ(summary.finished, 5);
  EXPECT_EQ(Paths().size(), 5u);
  EXPECT_NE(host.Caption().find("Copying"), std::string::npos) << host.Caption();
}

TEST_F(CrawlTest, ACompanionFileThatCannotBeWrittenIsNamedInTheSummary) {
  // A directory where the database belongs: saving it must fail.
  fs::create_directories(Companion(CompanionKind::Database));
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_EQ(summary.succeeded, 4);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("4 of 5"), std::string::npos) << host.messages[0];
  EXPECT_NE(
      host.messages[0].find("The URL database could not be written: " + Companion(CompanionKind::Database)),
      std::string::npos)
      << host.messages[0];
  EXPECT_EQ(host.messages[0].find("index page"), std::string::npos) << "the index page was written";
  ASSERT_EQ(host.problems.size(), 1u) << "reported as a problem too, with its reason";
  EXPECT_NE(host.problems[0].find("cannot be saved: Is a directory"), std::string::npos) << host.problems[0];
  EXPECT_EQ(summary.saveFailures, 1);
}

// The other files of the crawl are checked as the database is: each that
// cannot be saved is named with its reason and counted.
TEST_F(CrawlTest, AReportThatCannotBeSavedIsNamedWithItsReason) {
  project_->ExtractEmail = 1;
  const struct {
    CompanionKind kind;
    const char* what;
  } reports[] = {{CompanionKind::IndexPage, "the index page"},
                 {CompanionKind::EmailList, "the e-mail list"},
                 {CompanionKind::Log, "the log"}};
  for (const auto& report : reports) {
    SCOPED_TRACE(report.what);
    fs::remove_all(base_);
    fs::create_directories(Companion(report.kind));
    FakeCrawlHost host;
    const CrawlSummary summary = Crawl(true, &host);
    EXPECT_EQ(summary.succeeded, 4);
    EXPECT_EQ(summary.saveFailures, 1);
    ASSERT_EQ(host.problems.size(), 1u);
    EXPECT_EQ(host.problems[0],
              std::string(report.what) + " " + Companion(report.kind) + " cannot be saved: Is a directory");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(" could not be written: " + Companion(report.kind)), std::string::npos)
        << host.messages[0];
    UrlDatabase database;
    EXPECT_TRUE(LoadDatabase(database)) << "the other files are saved all the same";
  }
}

// What a killed save left beside the project's files goes with the next
// crawl; a save that may be running now, and other people's files, stay.
TEST_F(CrawlTest, TheNextCrawlRemovesTheLeftoversOfAKilledSave) {
  fs::create_directories(base_ + "/127.0.0.1");
  const std::string leftover = Companion(CompanionKind::Database) + ".~0badf00d";
  const std::string running = Companion(CompanionKind::IndexPage) + ".~Ab12Cd";
  const std::string foreign = base_ + "/notes.txt.~1";
  // Beside the stored copies: a half-written page, one being written now,
  // and a file of the site that only looks alike.
  const std::string halfPage = base_ + "/127.0.0.1/a.htm.~12ab34cd";
  const std::string writingPage = base_ + "/127.0.0.1/b.htm.~56ef78a9";
  const std::string sitesOwn = base_ + "/127.0.0.1/notes.~draft";
  for (const std::string& path : {leftover, running, foreign, halfPage, writingPage, sitesOwn})
    std::ofstream(path) << "part";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const std::string& path : {leftover, foreign, halfPage, sitesOwn}) fs::last_write_time(path, old);
  Crawl(true);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_FALSE(fs::exists(halfPage));
  EXPECT_TRUE(fs::exists(writingPage));
  EXPECT_TRUE(fs::exists(sitesOwn));
}

TEST_F(CrawlTest, AllEntriesDisabledFetchNothingButWriteTheIndexPage) {
  project_->Entries.Get(0)->Enabled = 0;
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_EQ(summary.finished, 0);
  EXPECT_EQ(Paths().size(), 0u);
  EXPECT_FALSE(fs::exists(Companion(CompanionKind::Database)));
  EXPECT_TRUE(fs::exists(Companion(CompanionKind::IndexPage)));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("0 of 0"), std::string::npos);
}

TEST_F(CrawlTest, RefusesToStartWithoutAProjectFileOrABaseDirectory) {
  FakeCrawlHost host;
  const auto start = [&](const TProject& project, const char* projectFile) {
    return StartCrawl({.project = project,
                       .projectFile = projectFile,
                       .prefs = prefs_,
                       .host = host,
                       .control = host.control,
                       .rebuild = true,
                       .services = services_});
  };
  EXPECT_FALSE(start(*project_, ""));
  ASSERT_EQ(host.messages.size(), 1u);
  std::filesystem::create_directories(scratch_ / "ro");
  const std::string file = scratch_ / "ro/file";
  scratch_.Write("ro/file", "x");
  CopyBounded(project_->BaseDir, (file + "/sites").c_str());
  EXPECT_FALSE(start(*project_, projectFile_.c_str()));
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_NE(host.messages[1].find(file + "/sites"), std::string::npos);
  EXPECT_EQ(Paths().size(), 0u);
  TProject empty;
  EXPECT_FALSE(start(empty, projectFile_.c_str()));
  EXPECT_EQ(host.messages.size(), 2u) << "no entries: no message";
}

TEST_F(CrawlTest, LastLevelQueuesNothingAndPointsAtTheWeb) {
  project_->Entries.Get(0)->MaxLevels = 2;
  Crawl(true);
  const auto paths = Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/missing.htm"), 0);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/logo.gif"), 1) << "linked from the first level too";
  const std::string a = ReadWholeFile(base_ + "/127.0.0.1/a.htm");
  EXPECT_NE(a.find("href=\"" + server_.Url("/missing.htm") + "\">"), std::string::npos) << a;
  EXPECT_EQ(a.find("OLDREF=\"missing.htm\""), std::string::npos);
}

TEST_F(CrawlTest, RedirectedStartPageNamesTheEntryAndResolvesLinksWhereItLanded) {
  project_->Entries.Get(0)->URL[0] = '\0';
  CopyBounded(project_->Entries.Get(0)->URL, server_.Url("/start").c_str());
  server_.Route("/start", Reply::Redirect(302, server_.Url("/real/home.htm")));
  server_.Route("/real/home.htm", Reply::Html("<title>Landed</title><a href=\"next.htm\">next</a>"));
  server_.Route("/real/next.htm", Reply::Html("<p>next</p>"));
  Crawl(true);
  EXPECT_STREQ(project_->Entries.Get(0)->Description, "Landed");
  const auto paths = Paths();
  EXPECT_EQ(paths, (std::vector<std::string>{"/start", "/real/home.htm", "/real/next.htm"}));
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  const int start = database.Find(server_.Url("/start").c_str());
  ASSERT_GE(start, 0);
  EXPECT_EQ(database.Get(start).FinalUrl(), server_.Url("/real/home.htm"));
  // The redirected page is found by where it landed, too.
  EXPECT_EQ(database.Find(server_.Url("/real/home.htm").c_str()), start);
}

TEST_F(CrawlTest, ALinkToWhereAnotherAddressWasRedirectedPointsAtThatAddressesFile) {
  server_.Route("/index.htm", Reply::Html("<a href=\"a/p4.htm\">p4</a> <a href=\"docs/index.htm\">docs</a>"));
  server_.Route("/a/p4.htm", Reply::Redirect(302, "/docs/sub/d1.htm"));
  server_.Route("/docs/index.htm", Reply::Html("<a href=\"sub/d1.htm\">d1</a>"));
  server_.Route("/docs/sub/d1.htm", Reply::Html("<p>d1</p>"));
  project_->StorageMode = TStorageMode::smLong;
  prefs_.MaxConnections = 1;
  Crawl(true);
  // d1.htm is known as the final address of a/p4.htm, so it is stored once,
  // in the directory of a/p4.htm, and the link from docs/ must lead there.
  const std::string dir = base_ + "/127.0.0.1";
  const std::string docs = ReadWholeFile(dir + "/docs/index.htm");
  EXPECT_NE(docs.find("href=\"../a/p4.htm\""), std::string::npos) << docs;
  EXPECT_NE(ReadWholeFile(dir + "/a/p4.htm").find("d1"), std::string::npos);

  // An update reaches the record through that link first and still stores
  // its file where the links point.
  project_->DaysUpdate = 0;
  server_.Route("/index.htm", Reply::Html("<a href=\"docs/index.htm\">docs</a> <a href=\"a/p4.htm\">p4</a>"));
  fs::remove(dir + "/a/p4.htm");
  Crawl(false);
  EXPECT_TRUE(fs::exists(dir + "/a/p4.htm"));
  EXPECT_FALSE(fs::exists(dir + "/docs/sub/p4.htm"));
}

TEST_F(CrawlTest, ContentTypeDecidesWhatIsScanned) {
  server_.Route("/index.htm", Reply::Html("<a href=\"data.bin\">d</a><a href=\"report\">r</a>"));
  // Declared HTML although named like a program: reclassified and scanned.
  server_.Route("/data.bin", Reply::Html("<a href=\"from-data.htm\">x</a>"));
  // Named like a page, sent as text: still a page.
  server_.Route("/report",
                Reply::Status(200, {{"Content-Type", "text/plain"}}, "<a href=\"from-report.htm\">y</a>"));
  server_.Route("/from-data.htm", Reply::Html("<p>1</p>"));
  server_.Route("/from-report.htm", Reply::Html("<p>2</p>"));
  project_->Entries.Get(0)->Other = 1;
  Crawl(true);
  const auto paths = Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/from-data.htm"), 1);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/from-report.htm"), 1);
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  EXPECT_EQ(database.Get(database.Find(server_.Url("/data.bin").c_str())).notHtml, 0);
  EXPECT_NE(ReadWholeFile(base_ + "/127.0.0.1/data.bin").find("OLDREF=\"from-data.htm\""), std::string::npos);

  // An update finds the copy fresh and still scans it as the page it is, so
  // what it links to is not taken for unused.
  project_->RemoveUnused = 1;
  FakeCrawlHost host;
  Crawl(false, &host);
  EXPECT_EQ(Paths().size(), paths.size()) << "every copy was fresh";
  EXPECT_TRUE(host.questions.empty()) << host.questions[0];
  EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/from-data.htm"));
}

TEST_F(CrawlTest, HostileLinksNeverWriteOutsideTheBaseDirectory) {
  // Every address below is answered, as a page or with the error page, so
  // each one would write a file if its path could leave the base directory.
  const char* hostile[] = {
      "/../../escaped1.htm",
      "/a/../../../escaped2.htm",
      "..%2f..%2fescaped3.htm",
      "/./.././escaped4.htm",
      "/%2e%2e/%2e%2e/escaped5.htm",
      "/a/.%2e/.%2e/escaped6.htm",
      "/..",
      "/.",
      "/x/..",
      "/a%2fb/..%2f..%2fescaped7.htm",
  };
  std::string index = "<title>h</title>";
  for (const char* link : hostile) index += "<a href=\"" + std::string(link) + "\">x</a>";
  index += "<a href=\"http://127.0.0.1:" + std::to_string(server_.Port()) + "/../escaped8.htm\">y</a>";
  server_.Route("/index.htm", Reply::Html(index));
  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    project_->StorageMode = mode;
    Crawl(true);
  }
  EXPECT_GT(Paths().size(), 6u);
  for (const auto& file : fs::recursive_directory_iterator(scratch_.Path())) {
    const std::string path = file.path().string();
    if (path.rfind(base_ + "/", 0) == 0) continue;
    EXPECT_EQ(path.find("escaped"), std::string::npos) << path;
    EXPECT_EQ(path.find(".htm"), std::string::npos) << path;
  }
}

class SlowSiteTest : public CrawlFixture {
 protected:
  void SetUp() override { ServeSlowSite(server_); }
  TestHttpServer server_;
};

TEST_F(SlowSiteTest, LoweringTheConnectionsLetsUpperRowsFinish) {
  FakeCrawlHost host;
  std::size_t addedBeforeChange = 0;
  host.onPass = [&](FakeCrawlHost& h) {
    if (addedBeforeChange == 0 && h.rows.size() == 7) {
      h.SetMaxConnections(2);
      addedBeforeChange = h.addedRows.size();
    }
  };
  const CrawlSummary summary = Crawl(true, &host);
  ASSERT_GT(addedBeforeChange, 0u);
  for (std::size_t i = addedBeforeChange; i < host.addedRows.size(); ++i) EXPECT_LT(host.addedRows[i], 2);
  EXPECT_EQ(summary.succeeded, 11);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/p" + std::to_string(i) + ".htm")) << i;
  }
}

TEST_F(SlowSiteTest, CancelEndsTheCrawlWithReportsAndNoPartialFile) {
  FakeCrawlHost host;
  project_->RemoveUnused = 1;
  host.onPass = [&](FakeCrawlHost& h) {
    if (fs::exists(base_ + "/127.0.0.1/index.htm") && h.rows.size() >= 3) h.Cancel();
  };
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_LT(summary.succeeded, 11);
  EXPECT_TRUE(host.questions.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(fs::exists(Companion(CompanionKind::Database)));
  EXPECT_TRUE(fs::exists(Companion(CompanionKind::IndexPage)));
  const std::string log = ReadWholeFile(Companion(CompanionKind::Log));
  EXPECT_NE(log.find("\n\nElapsed"), std::string::npos);
  // Cancel is its own outcome: said once per address cut short, never as a
  // failure, and the summary says where the crawl stopped.
  EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Cancelled: "), std::string::npos) << log;
  EXPECT_NE(host.messages[0].find("Cancelled after"), std::string::npos) << host.messages[0];
  // The host hears of each address the log names as cancelled, as such.
  std::string hostSaid;
  for (const std::string& address : host.cancelledAddresses) hostSaid += "Cancelled: " + address + "\n";
  std::string logSaid;
  for (std::size_t at = log.find("Cancelled: "); at != std::string::npos;
       at = log.find("Cancelled: ", at + 1))
    logSaid += log.substr(at, log.find('\n', at) + 1 - at);
  EXPECT_FALSE(hostSaid.empty());
  EXPECT_EQ(hostSaid, logSaid);
  // A page cut off by the cancel is absent (the next update fetches it),
  // never part of its body and never the error page.
  for (int i = 0; i < 10; ++i) {
    const std::string address = "/p" + std::to_string(i) + ".htm";
    const std::string path = base_ + "/127.0.0.1" + address;
    const std::size_t first = log.find("Cancelled: " + server_.Url(address) + "\n");
    if (first != std::string::npos) {
      EXPECT_EQ(log.find("Cancelled: " + server_.Url(address) + "\n", first + 1), std::string::npos)
          << address;
    }
    if (!fs::exists(path)) continue;
    const std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find(std::string(200, 'x')), std::string::npos) << path << ": " << text;
  }
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  for (int i = 0; i < database.Count(); ++i) {
    EXPECT_NE(database.Get(i).state, UrlState::Failed) << database.Get(i).Url();
    EXPECT_FALSE(database.Get(i).state == UrlState::Stored && database.Get(i).unvisited)
        << database.Get(i).Url();
  }
}

// A clock the test moves on: the system's, plus what the test added.
class JumpingClock : public TickClock {
 public:
  std::uint32_t NowMs() const override { return SystemTickClock().NowMs() + added_.load(); }
  void Add(std::uint32_t ms) { added_ += ms; }

 private:
  std::atomic<std::uint32_t> added_{0};
};

// Half a minute after the last save the database is saved again, however
// few addresses finished: a crash costs at most that much of a slow crawl.
TEST_F(CrawlFixture, TheDatabaseIsSavedHalfAMinuteAfterTheLastSave) {
  TestHttpServer server;
  server.Route("/index.htm", Reply::Html("<a href=\"a.htm\">a</a> <a href=\"b.htm\">b</a>"));
  JumpingClock clock;
  // a.htm takes half a minute to answer.
  server.Route("/a.htm", [&clock](const testing_support::ReceivedRequest&) {
    clock.Add(kCheckpointIntervalMs);
    return Reply::Html("<p>a</p>");
  });
  // What the database file says while b.htm is being fetched (on the
  // server's thread).
  std::mutex seen;
  std::vector<std::string> storedMeanwhile;
  server.Route("/b.htm", [this, &seen, &storedMeanwhile](const testing_support::ReceivedRequest&) {
    UrlDatabase database;
    const std::lock_guard<std::mutex> hold(seen);
    if (LoadDatabase(database)) {
      for (int i = 0; i < database.Count(); ++i) {
        if (database.Get(i).state == UrlState::Stored) storedMeanwhile.push_back(database.Get(i).Url());
      }
    }
    return Reply::Html("<p>b</p>");
  });
  AddEntry(server.Url("/index.htm"), 2);
  prefs_.MaxConnections = 1;
  // The jump must not time the transfer out.
  prefs_.TimeOut = 3 * kCheckpointIntervalMs / 1000;
  services_.clock = &clock;
  const CrawlSummary summary = Crawl(true);
  EXPECT_EQ(summary.succeeded, 3);
  // Saved while a.htm was still under way: what had finished, and only that.
  const std::lock_guard<std::mutex> hold(seen);
  EXPECT_EQ(storedMeanwhile, std::vector<std::string>{server.Url("/index.htm")});
}

// The disk fills while a large body arrives: the body is given up there,
// not once it is whole, and the crawl stops.
TEST_F(CrawlFixture, TheFreeSpaceFloorHoldsWhileABodyArrives) {
  TestHttpServer server;
  const std::string big(3 * 1024 * 1024, 'x');
  server.Route("/index.htm", Reply::Html("<a href=\"big.bin\">big</a> <a href=\"a.htm\">a</a>"));
  server.Route(
      "/big.bin",
      Reply::Status(200, {{"Content-Type", "application/octet-stream"}}, big).InPieces(256 * 1024, 5));
  server.Route("/a.htm", Reply::Html("<p>a</p>"));
  AddEntry(server.Url("/index.htm"), 2);
  project_->Entries.Get(0)->Other = 1;
  prefs_.MaxConnections = 1;
  prefs_.MinDisk = 10;
  // Room for the two addresses to start; then the disk fills.
  int calls = 0;
  services_.freeMegabytes = [&calls](const char*) { return ++calls <= 2 ? 50L : 9L; };
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_TRUE(summary.lowDiskSpace);
  EXPECT_EQ(summary.finished, 2);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_FALSE(fs::exists(base_ + "/127.0.0.1/big.bin"));
  EXPECT_NE(ReadWholeFile(Companion(CompanionKind::Log)).find("less than 10 MB left on the disk"),
            std::string::npos);
  for (const auto& request : server.Requests()) EXPECT_NE(request.path, "/a.htm");
}

TEST_F(SlowSiteTest, LowDiskStopsTheCrawlWithoutTheRemovalQuestion) {
  project_->RemoveUnused = 1;
  prefs_.MinDisk = 10;
  int calls = 0;
  services_.freeMegabytes = [&calls](const char*) { return ++calls <= 3 ? 50L : 9L; };
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_TRUE(summary.lowDiskSpace) << "the caller can tell this stop from the user's cancel";
  EXPECT_LE(summary.finished, 3);
  EXPECT_GE(summary.finished, 1);
  EXPECT_TRUE(host.questions.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  // robots.txt, then at most the three addresses started.
  EXPECT_LE(server_.RequestCount(), 4u);
  // The index page and its ten links: what was not fetched is counted and said.
  EXPECT_FALSE(summary.reachedEveryAddress);
  EXPECT_EQ(summary.notFetched, 11 - summary.finished);
  EXPECT_NE(host.messages[0].find(std::to_string(summary.notFetched) +
                                  " addresses the entries admit were not fetched: the disk's free space"),
            std::string::npos)
      << host.messages[0];
}

}  // namespace
}  // namespace qvl
