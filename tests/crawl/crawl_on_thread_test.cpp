// SPDX-License-Identifier: GPL-3.0-or-later
// Whole crawls run on a second thread, as the desktop program runs them,
// with the first thread acting as the front end: it steers the crawl through
// the control, answers the blocking calls and reads its own document while
// the crawl runs. Run under ThreadSanitizer this also checks that nothing is
// shared without synchronisation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "crawl/crawl_scheduler.h"
#include "crawl_fixture.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::FakeCrawlHost;
using testing_support::Reply;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

// The front end's thread: runs what the crawl hands it and, in between, its
// own work, until the crawl is over.
class FrontEnd {
 public:
  // From the crawl thread: runs call on the front end's thread and returns
  // when it has run, as a blocking queued call does.
  void Call(std::function<void()> call) {
    std::unique_lock<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
    const int ticket = ++posted_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_ >= ticket; });
  }
  void CrawlEnded() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  // On the first thread: idle runs every few milliseconds.
  void Run(const std::function<void()>& idle) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      while (!calls_.empty()) {
        std::function<void()> call = std::move(calls_.front());
        calls_.pop_front();
        lock.unlock();
        call();
        lock.lock();
        ++done_;
        changed_.notify_all();
      }
      if (ended_) return;
      lock.unlock();
      idle();
      lock.lock();
      changed_.wait_for(lock, std::chrono::milliseconds(2), [&] { return ended_ || !calls_.empty(); });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> calls_;
  int posted_ = 0;
  int done_ = 0;
  bool ended_ = false;
};

// The fake host as the desktop program would run it: questions, messages
// and the processing job go to the front end's thread; the display calls
// stay on the crawl thread and publish what the front end may look at.
class ThreadedHost : public FakeCrawlHost {
 public:
  explicit ThreadedHost(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}

  bool AskYesNo(const char* question) override {
    bool answer = false;
    frontEnd_.Call([&] { answer = FakeCrawlHost::AskYesNo(question); });
    return answer;
  }
  void ShowMessage(const char* text) override {
    frontEnd_.Call([&] { FakeCrawlHost::ShowMessage(text); });
  }
  int RunProcessing(const char* caption, const char* label, const std::function<int()>& job) override {
    int result = 0;
    frontEnd_.Call([&] { result = FakeCrawlHost::RunProcessing(caption, label, job); });
    return result;
  }

  void ShowCounters(const CounterDisplay& counters) override {
    FakeCrawlHost::ShowCounters(counters);
    // The crawl reads the control after this, in the same pass.
    if (control.MaxConnections() == 2) ++passesWithTwo;
  }
  void AddRow(int index, const char* location, const char* status) override {
    FakeCrawlHost::AddRow(index, location, status);
    if (passesWithTwo >= 1 && index >= 2) ++startsAboveLimit;
    shownLocation_[index] = location;
    shownRows.store(static_cast<int>(rows.size()));
  }
  void UpdateRow(int index, const char* location, const char* status) override {
    FakeCrawlHost::UpdateRow(index, location, status);
    // A new address on a row was given to it in the pass before; from the
    // second pass that saw the new limit on, that pass obeyed it.
    if (shownLocation_[index] != location && passesWithTwo >= 2 && index >= 2) ++startsAboveLimit;
    shownLocation_[index] = location;
  }
  void DeleteRow(int index) override {
    FakeCrawlHost::DeleteRow(index);
    shownLocation_.erase(index);
    shownRows.store(static_cast<int>(rows.size()));
  }
  void AddressFinished(const char* address, AddressOutcome outcome, const char* reason) override {
    FakeCrawlHost::AddressFinished(address, outcome, reason);
    if (outcome != AddressOutcome::Failed && outcome != AddressOutcome::Cancelled) ++storedCount;
  }

  std::atomic<int> shownRows{0};
  std::atomic<int> storedCount{0};
  int passesWithTwo = 0;
  int startsAboveLimit = 0;

 private:
  FrontEnd& frontEnd_;
  std::map<int, std::string> shownLocation_;
};

class CrawlOnThreadTest : public CrawlFixture {
 protected:
  // Runs the crawl on a second thread while this one is the front end:
  // idle runs between the calls it answers. The crawl's changes are applied
  // to the document once it has returned, as the front end does.
  CrawlSummary CrawlOnThread(bool rebuild, ThreadedHost& host, const std::function<void()>& idle) {
    CrawlSummary summary;
    bool started = false;
    std::thread crawl([&] {
      started = StartCrawl(StartFor(host, rebuild, &summary));
      frontEnd_.CrawlEnded();
    });
    frontEnd_.Run(idle);
    crawl.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(host.rowsAtEnd, 0);
    EXPECT_EQ(host.rowOrderErrors, 0);
    ApplyProjectChanges(*project_, summary.changes);
    return summary;
  }

  // What the window shows of the document; the crawl must not change it
  // while it runs.
  std::string DocumentText() const {
    const TEntry& entry = *project_->Entries.Get(0);
    return std::string(entry.URL) + "|" + entry.Description + "|" + entry.AltHost + "|" + project_->BaseDir;
  }

  TestHttpServer server_;
  FrontEnd frontEnd_;
};

TEST_F(CrawlOnThreadTest, ConnectionsLoweredFromTheFirstThreadTakeEffectAndTheTitleComesBack) {
  ServeSlowSite(server_);
  // Written as a user would type it; the crawl's copy gets the plain prefix.
  const std::string typed = "HTTP://" + server_.Url("/index.htm").substr(7);
  CopyBounded(project_->Entries.Get(0)->URL, typed.c_str());
  ThreadedHost host(frontEnd_);
  const std::string before = DocumentText();
  bool lowered = false;
  int documentChanges = 0;
  const CrawlSummary summary = CrawlOnThread(true, host, [&] {
    if (DocumentText() != before) ++documentChanges;
    if (!lowered && host.shownRows.load() == 7) {
      host.control.SetMaxConnections(2);
      lowered = true;
    }
  });
  EXPECT_TRUE(lowered);
  EXPECT_GT(host.passesWithTwo, 0);
  EXPECT_EQ(host.startsAboveLimit, 0) << "no address starts on a row above the new limit";
  EXPECT_EQ(summary.succeeded, 11);
  EXPECT_EQ(documentChanges, 0) << "the document is the front end's while the crawl runs";
  // Handed back and applied after the crawl.
  EXPECT_STREQ(project_->Entries.Get(0)->Description, "Slow");
  EXPECT_EQ(std::string(project_->Entries.Get(0)->URL), server_.Url("/index.htm"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("11 of 11"), std::string::npos) << host.messages[0];
}

TEST_F(CrawlOnThreadTest, CancelFromTheFirstThreadEndsTheCrawlWithItsReports) {
  ServeSlowSite(server_);
  project_->RemoveUnused = 1;
  ThreadedHost host(frontEnd_);
  bool cancelled = false;
  const CrawlSummary summary = CrawlOnThread(true, host, [&] {
    if (!cancelled && host.storedCount.load() >= 2) {
      host.control.Cancel();
      cancelled = true;
    }
  });
  EXPECT_TRUE(summary.cancelled);
  EXPECT_FALSE(summary.lowDiskSpace);
  EXPECT_LT(summary.succeeded, 11);
  EXPECT_TRUE(host.questions.empty()) << "no removal question after a cancel";
  ASSERT_EQ(host.messages.size(), 1u) << "the summary";
  EXPECT_TRUE(fs::exists(Companion(CompanionKind::Database)));
  EXPECT_TRUE(fs::exists(Companion(CompanionKind::IndexPage)));
}

TEST_F(CrawlOnThreadTest, TheRemovalQuestionAndItsJobRunOnTheFrontEndsThread) {
  server_.Route("/index.htm", Reply::Html("<title>T</title><a href=\"a.htm\">a</a><a href=\"b.htm\">b</a>"));
  server_.Route("/a.htm", Reply::Html("a"));
  server_.Route("/b.htm", Reply::Html("b"));
  AddEntry(server_.Url("/index.htm"), 2);
  Crawl(true);
  ASSERT_TRUE(fs::exists(base_ + "/127.0.0.1/b.htm"));
  server_.Route("/index.htm", Reply::Html("<title>T</title><a href=\"a.htm\">a</a>"));
  project_->RemoveUnused = 1;
  project_->DaysUpdate = 0;
  ThreadedHost host(frontEnd_);
  host.answerYes = true;
  const CrawlSummary summary = CrawlOnThread(false, host, [] {});
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].rfind("1 ", 0), 0u) << host.questions[0];
  ASSERT_EQ(host.processing.size(), 1u);
  EXPECT_FALSE(fs::exists(base_ + "/127.0.0.1/b.htm"));
  EXPECT_TRUE(fs::exists(base_ + "/127.0.0.1/a.htm"));
  EXPECT_EQ(summary.succeeded, 2);
}

// A crawl whose every connection waits on a server that takes its time
// sleeps in between: a loop that polled every 10 ms would make 200 passes
// here. The crawl makes about 65, each answer's pieces and each page's scan
// handed back by a worker waking it; a sanitizer build, slower, about 105.
// Half the servers say nothing at first, the others send the status line
// and keep the rest of the header back; the two addresses beyond the host's
// six connections wait for one of them.
TEST_F(CrawlOnThreadTest, ACrawlWaitingOnASlowServerMakesFewPasses) {
  std::string index = "<title>Late</title>";
  for (int i = 0; i < 8; ++i) {
    const std::string name = "/late" + std::to_string(i) + ".htm";
    index += "<a href=\"" + name.substr(1) + "\">x</a>";
    const std::string whole = Reply::Html("late").pieces[0].bytes;
    const std::size_t cut = i % 2 == 0 ? 0 : whole.find("\r\n") + 2;
    Reply late;
    late.pieces.push_back({whole.substr(0, cut), 1000});
    late.Then(whole.substr(cut));
    server_.Route(name, late);
  }
  server_.Route("/index.htm", Reply::Html(index));
  AddEntry(server_.Url("/index.htm"), 2);
  ThreadedHost host(frontEnd_);
  const CrawlSummary summary = CrawlOnThread(true, host, [] {});
  EXPECT_EQ(summary.succeeded, 9);
  EXPECT_LT(host.passes, 150) << host.passes;
}

}  // namespace
}  // namespace qvl
