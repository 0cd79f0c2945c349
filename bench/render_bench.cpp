// SPDX-License-Identifier: GPL-3.0-or-later
// The same crawl of a generated site (nginx on loopback) with and without
// "Run the pages' scripts": pages per second, the crawl's own peak memory,
// and the peak memory of the browser (the proportional share of every
// process in its group, sampled every 100 ms).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/bounded.h"
#include "crawl/crawl_scheduler.h"
#include "render/page_renderer.h"
#include "support/nginx_site_server.h"
#include "support/quiet_host.h"
#include "support/scoped_env.h"
#include "support/site_generator.h"

namespace {

using qvl::bench::QuietHost;

// A file of /proc whose process may end while it is read: read() then
// fails (ESRCH), which a stream would throw for and end the run; what was
// read is kept.
std::string ReadAll(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  (void)::close(fd);  // read only: nothing to lose
  return text;
}

// Kilobytes of proportional memory of the browser whose profile lies under
// marker, and of every process in its group.
long BrowserPssKb(const std::string& marker) {
  std::vector<std::pair<pid_t, pid_t>> processes;  // pid, group
  pid_t browser = -1;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    processes.emplace_back(pid, getpgid(pid));
    const std::string command = ReadAll("/proc/" + std::string(entry->d_name) + "/cmdline");
    if (command.find(marker) != std::string::npos &&
        command.find("--remote-debugging-pipe") != std::string::npos)
      browser = pid;
  }
  closedir(proc);
  if (browser < 0) return 0;
  long total = 0;
  for (const auto& [pid, group] : processes) {
    if (group != browser) continue;
    const std::string rollup = ReadAll("/proc/" + std::to_string(pid) + "/smaps_rollup");
    const std::size_t at = rollup.find("\nPss:");
    if (at != std::string::npos) total += std::atol(rollup.c_str() + at + 5);
  }
  return total;
}

void BM_CrawlWithAndWithoutScripts(benchmark::State& state) {
  const bool render = state.range(0) != 0;
  if (render && qvl::FindChromium().empty()) {
    state.SkipWithError("chromium is not installed (Debian package chromium)");
    return;
  }
  qvl::testing_support::ScratchDir scratch;
  qvl::testing_support::ScopedEnv home("QUORVALEN_HOME", scratch / "home");
  qvl::testing_support::ScopedEnv config("XDG_CONFIG_HOME", scratch / "config");
  qvl::testing_support::ScopedEnv cache("XDG_CACHE_HOME", scratch / "cache");
  std::filesystem::create_directories(scratch / "cache");
  qvl::bench::SiteOptions options;
  options.pages = 100;
  qvl::bench::GenerateSite(scratch / "www", options);
  qvl::testing_support::NginxSiteServer nginx(scratch / "www", scratch / "nginx");
  if (!nginx.Running()) {
    state.SkipWithError("nginx could not be started");
    return;
  }
  auto project = qvl::NewProject();
  qvl::CopyBounded(project->BaseDir, (scratch / "sites").c_str());
  auto entry = qvl::NewEntryFromURL(nginx.Url("/index.htm").c_str());
  entry->MaxLevels = 99;
  entry->Images = entry->Java = entry->Other = 1;
  qvl::SetRenderOptions(*entry, render, false);
  if (project->Entries.Append(std::move(entry)) < 0) std::abort();
  qvl::TPreferences prefs{};
  qvl::DefaultPreferences(&prefs);
  const std::string projectFile = scratch / "bench.qvl";
  QuietHost host;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    long peakBrowserKb = 0;
    std::thread sampler([&] {
      while (!done) {
        peakBrowserKb = std::max(peakBrowserKb, BrowserPssKb(scratch.Path() + "/cache"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    qvl::CrawlControl control;
    qvl::CrawlSummary summary;
    const bool started = qvl::StartCrawl({.project = *project,
                                          .projectFile = projectFile.c_str(),
                                          .prefs = prefs,
                                          .host = host,
                                          .control = control,
                                          .rebuild = true,
                                          .summary = &summary});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    if (!started) {
      state.SkipWithError("the crawl did not start");
      return;
    }
    state.SetIterationTime(seconds);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["addresses"] = summary.finished;
    state.counters["pages_per_s"] = options.pages / seconds;
    state.counters["crawl_peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["browser_peak_pss_mb"] = static_cast<double>(peakBrowserKb) / 1024.0;
  }
}
BENCHMARK(BM_CrawlWithAndWithoutScripts)
    ->ArgName("render")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
