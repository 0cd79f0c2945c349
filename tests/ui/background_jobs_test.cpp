// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs the window's thread does not wait for.
#include "ui/background_jobs.h"

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvl::ui {

namespace {
// Tells which thread it was freed on.
struct Held {
  explicit Held(std::thread::id* at) : freedOn(at) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { *freedOn = std::this_thread::get_id(); }
  std::thread::id* freedOn;
};

// A job held until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};
}  // namespace

class BackgroundJobsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // What a job holds is freed on the job's thread, before the job counts as
  // over: joining an ended job never waits for a release.
  void freesWhatAJobHoldsOnItsThread() {
    std::thread::id ranOn;
    std::thread::id freedOn;
    {
      BackgroundJobs jobs;
      jobs.Start([held = std::make_unique<Held>(&freedOn), &ranOn] { ranOn = std::this_thread::get_id(); });
    }
    QVERIFY(ranOn != std::thread::id());
    QVERIFY(ranOn != std::this_thread::get_id());
    QCOMPARE(freedOn, ranOn);
  }

  // Starting a job never waits for one still running; ended ones are
  // joined on the way.
  void startsBesideARunningJob() {
    Gate gate;
    BackgroundJobs jobs;
    jobs.Start([&gate] { gate.Wait(); });
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i) jobs.Start([&ran] { ++ran; });
    QTRY_COMPARE(ran.load(), 50);
    QVERIFY(jobs.Running() >= 1);
    gate.Open();
    jobs.WaitAll();
    QCOMPARE(jobs.Running(), 0);
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::BackgroundJobsTest)
#include "background_jobs_test.moc"
