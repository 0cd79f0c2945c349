// SPDX-License-Identifier: GPL-3.0-or-later
// Whole crawls through the engine: a generated site served by nginx on
// loopback, rebuilt and then updated with 7 connections, at 1000 and 6000
// pages (and larger sizes named in QVL_BENCH_PAGES). Reports pages per
// second, CPU seconds per 1000 pages, peak memory and what each larger size
// adds per address, how the time per page grows from 1000 pages and the CPU
// per address from 6000, the checkpoints' share of the rebuild and the
// update's wall time against the rebuild's.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common/bounded.h"
#include "crawl/crawl_scheduler.h"
#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "support/nginx_site_server.h"
#include "support/quiet_host.h"
#include "support/scoped_env.h"
#include "support/site_generator.h"
#include "support/test_http_server.h"

namespace {

using qvl::bench::GeneratedSite;

using qvl::bench::QuietHost;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The calling thread only: the in-process test server's threads do not count.
double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Fixture {
  explicit Fixture(int pages)
      : home("QUORVALEN_HOME", scratch / "home"),
        config("XDG_CONFIG_HOME", scratch / "config"),
        cache("XDG_CACHE_HOME", scratch / "cache") {
    std::filesystem::create_directories(scratch / "cache");
    qvl::bench::SiteOptions options;
    options.pages = pages;
    site = qvl::bench::GenerateSite(scratch / "www", options);
    nginx = std::make_unique<qvl::testing_support::NginxSiteServer>(scratch / "www", scratch / "nginx");
    project = qvl::NewProject();
    qvl::CopyBounded(project->BaseDir, (scratch / "sites").c_str());
    project->StorageMode = qvl::TStorageMode::smLong;
    auto entry = qvl::NewEntryFromURL(nginx->Url("/index.htm").c_str());
    entry->MaxLevels = 99;
    entry->Images = 1;
    entry->Java = 1;
    entry->Other = 1;
    if (project->Entries.Append(std::move(entry)) < 0) std::abort();
    projectFile = scratch / "bench.qvl";
    qvl::DefaultPreferences(&prefs);
    prefs.MaxConnections = 7;
  }

  // Every page and file is recorded as stored and lies on disk.
  bool Complete() const {
    qvl::UrlDatabase database;
    const qvl::StorageLayout layout =
        qvl::MakeStorageLayout(project->BaseDir, projectFile.c_str(), project->StorageMode, "");
    if (database.Load(qvl::CompanionFile(layout, qvl::CompanionKind::Database).c_str()) !=
        qvl::DatabaseLoad::Loaded)
      return false;
    for (const auto* list : {&site.pages, &site.files}) {
      for (const std::string& path : *list) {
        const int index = database.Find(nginx->Url(path).c_str());
        if (index < 0 || database.Get(index).state != qvl::UrlState::Stored) return false;
        const qvl::UrlRecord& record = database.Get(index);
        if (!std::filesystem::is_regular_file(
                qvl::LocalPath(layout, record.Url().c_str(), record.LocalName().c_str()))) {
          return false;
        }
      }
    }
    return true;
  }

  qvl::testing_support::ScratchDir scratch;
  qvl::testing_support::ScopedEnv home;
  qvl::testing_support::ScopedEnv config;
  qvl::testing_support::ScopedEnv cache;
  GeneratedSite site;
  std::unique_ptr<qvl::testing_support::NginxSiteServer> nginx;
  std::unique_ptr<qvl::TProject> project;
  std::string projectFile;
  qvl::TPreferences prefs{};
};

// Seconds per page of the rebuild at 1000 pages, for the growth ratio.
double g_secondsPerPageAt1000 = 0;
// CPU seconds per address of the rebuild at 6000 pages, and the peak memory
// and addresses of the size before, for the large sizes' figures.
double g_cpuPerAddressAt6000 = 0;
double g_peakMegabytesBefore = 0;
int g_addressesBefore = 0;

void BM_RebuildThenUpdate(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Fixture fixture(pages);
  if (!fixture.nginx->Running()) {
    state.SkipWithError("nginx could not be started");
    return;
  }
  QuietHost host;
  for (auto _ : state) {
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    qvl::CrawlSummary rebuild;
    qvl::CrawlControl rebuildControl;
    if (!qvl::StartCrawl({.project = *fixture.project,
                          .projectFile = fixture.projectFile.c_str(),
                          .prefs = fixture.prefs,
                          .host = host,
                          .control = rebuildControl,
                          .rebuild = true,
                          .summary = &rebuild})) {
      state.SkipWithError("the rebuild did not start");
      return;
    }
    const auto rebuilt = std::chrono::steady_clock::now();
    const double cpuRebuild = CpuSeconds() - cpuBefore;
    if (!fixture.Complete()) {
      state.SkipWithError("the rebuild did not store every page and file");
      return;
    }
    qvl::CrawlSummary update;
    qvl::CrawlControl updateControl;
    if (!qvl::StartCrawl({.project = *fixture.project,
                          .projectFile = fixture.projectFile.c_str(),
                          .prefs = fixture.prefs,
                          .host = host,
                          .control = updateControl,
                          .summary = &update})) {
      state.SkipWithError("the update did not start");
      return;
    }
    const auto updated = std::chrono::steady_clock::now();
    const double rebuildSeconds = std::chrono::duration<double>(rebuilt - start).count();
    const double updateSeconds = std::chrono::duration<double>(updated - rebuilt).count();
    state.SetIterationTime(rebuildSeconds + updateSeconds);

    const double perPage = rebuildSeconds / pages;
    if (pages == 1000) g_secondsPerPageAt1000 = perPage;
    state.counters["addresses"] = rebuild.finished;
    state.counters["rebuild_pages_per_s"] = pages / rebuildSeconds;
    state.counters["update_pages_per_s"] = pages / updateSeconds;
    state.counters["rebuild_cpu_s_per_1000_pages"] = cpuRebuild * 1000.0 / pages;
    state.counters["peak_rss_mb"] = PeakMegabytes();
    if (pages != 1000 && g_secondsPerPageAt1000 > 0) {
      state.counters["time_per_page_ratio_vs_1000"] = perPage / g_secondsPerPageAt1000;
    }
    const double cpuPerAddress = cpuRebuild / rebuild.finished;
    if (pages == 6000) g_cpuPerAddressAt6000 = cpuPerAddress;
    if (pages > 6000 && g_cpuPerAddressAt6000 > 0) {
      state.counters["cpu_per_address_ratio_vs_6000"] = cpuPerAddress / g_cpuPerAddressAt6000;
    }
    // The peak only grows within a process: what the larger site added,
    // per address it added, beyond the size before.
    const double peak = PeakMegabytes();
    if (g_addressesBefore > 0 && rebuild.finished > g_addressesBefore) {
      state.counters["peak_bytes_per_added_address"] =
          (peak - g_peakMegabytesBefore) * 1048576.0 / (rebuild.finished - g_addressesBefore);
    }
    g_peakMegabytesBefore = peak;
    g_addressesBefore = rebuild.finished;
    state.counters["checkpoint_share_of_rebuild"] = rebuild.checkpointMs / 1000.0 / rebuildSeconds;
    state.counters["update_vs_rebuild_wall"] = updateSeconds / rebuildSeconds;
  }
}
// QVL_BENCH_PAGES adds larger sites (up to 1000000 pages, comma-separated)
// after the two every run measures.
void Sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(1000)->Arg(6000);
  const char* more = std::getenv("QVL_BENCH_PAGES");
  for (const char* at = more; at != nullptr && *at != '\0';) {
    char* end = nullptr;
    const long pages = std::strtol(at, &end, 10);
    if (end == at) break;
    if (pages > 6000 && pages <= 1000000) bench->Arg(pages);
    at = *end == ',' ? end + 1 : end;
  }
}
BENCHMARK(BM_RebuildThenUpdate)->Apply(Sizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The CPU share of a thread that does nothing but wake every 5 ms for
// seconds: the floor a crawl that polled would not get below.
double PollingFloorPercent(double seconds) {
  double share = 0;
  std::thread([&] {
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    double wall = 0;
    while ((wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) <
           seconds) {
      ::poll(nullptr, 0, 5);
    }
    share = 100.0 * (ThreadCpuSeconds() - cpuBefore) / wall;
  }).join();
  return share;
}

double CpuSecondsOf(std::thread& thread) {
  clockid_t clock{};
  timespec now{};
  if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Seven addresses on a server that answers each after two seconds (six
// connections at once, the host's limit; the seventh waits for one of
// them), the crawl on a thread of its own as the desktop program runs it. It
// must sleep, not spin: its CPU share while every connection waits, and over
// the whole crawl, beside a 5 ms polling loop's in the same run.
void BM_WaitingOnSlowServer(benchmark::State& state) {
  qvl::testing_support::ScratchDir scratch;
  qvl::testing_support::ScopedEnv home("QUORVALEN_HOME", scratch / "home");
  qvl::testing_support::ScopedEnv config("XDG_CONFIG_HOME", scratch / "config");
  qvl::testing_support::ScopedEnv cache("XDG_CACHE_HOME", scratch / "cache");
  std::filesystem::create_directories(scratch / "cache");
  qvl::testing_support::TestHttpServer server;
  std::string index = "<title>slow</title>";
  for (int i = 0; i < 7; ++i) {
    const std::string path = "/slow" + std::to_string(i) + ".htm";
    index += "<a href=\"" + path.substr(1) + "\">x</a>";
    // Half the servers say nothing for two seconds; the others send the
    // status line at once and the rest of the header two seconds later.
    const std::string whole = qvl::testing_support::Reply::Html("<p>late</p>").pieces[0].bytes;
    const std::size_t cut = i % 2 == 0 ? 0 : whole.find("\r\n") + 2;
    qvl::testing_support::Reply reply;
    reply.pieces.push_back({whole.substr(0, cut), 2000});
    reply.Then(whole.substr(cut));
    server.Route(path, reply);
  }
  server.Route("/index.htm", qvl::testing_support::Reply::Html(index));
  auto project = qvl::NewProject();
  qvl::CopyBounded(project->BaseDir, (scratch / "sites").c_str());
  auto entry = qvl::NewEntryFromURL(server.Url("/index.htm").c_str());
  entry->MaxLevels = 2;
  if (project->Entries.Append(std::move(entry)) < 0) std::abort();
  qvl::TPreferences prefs{};
  qvl::DefaultPreferences(&prefs);
  QuietHost host;
  const std::string projectFile = scratch / "slow.qvl";
  for (auto _ : state) {
    qvl::CrawlSummary summary;
    qvl::CrawlControl control;
    bool started = false;
    double wall = 0;
    double cpu = 0;
    const std::size_t requestsBefore = server.RequestCount();
    std::thread crawl([&] {
      const double cpuBefore = ThreadCpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      started = qvl::StartCrawl({.project = *project,
                                 .projectFile = projectFile.c_str(),
                                 .prefs = prefs,
                                 .host = host,
                                 .control = control,
                                 .rebuild = true,
                                 .summary = &summary});
      wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpu = ThreadCpuSeconds() - cpuBefore;
    });
    // The index and six slow requests are in: everything waits on the server.
    while (server.RequestCount() < requestsBefore + 7) ::poll(nullptr, 0, 1);
    ::poll(nullptr, 0, 100);
    const double idleCpuBefore = CpuSecondsOf(crawl);
    const auto idleStart = std::chrono::steady_clock::now();
    ::poll(nullptr, 0, 1500);
    const double idleCpu = CpuSecondsOf(crawl) - idleCpuBefore;
    const double idleWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    crawl.join();
    if (!started) {
      state.SkipWithError("the crawl did not start");
      return;
    }
    state.SetIterationTime(wall);
    if (summary.succeeded != 8) {
      state.SkipWithError("the slow pages were not all stored");
      return;
    }
    const double idleShare = 100.0 * idleCpu / idleWall;
    const double floor = PollingFloorPercent(idleWall);
    state.counters["waiting_cpu_percent"] = idleShare;
    state.counters["whole_crawl_cpu_percent"] = 100.0 * cpu / wall;
    state.counters["poll_5ms_cpu_percent"] = floor;
    state.counters["waiting_vs_5ms_poll"] = floor > 0 ? idleShare / floor : 0;
  }
}
BENCHMARK(BM_WaitingOnSlowServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
