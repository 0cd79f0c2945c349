// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A crawl host for benchmarks: shows nothing and answers no.
#include <functional>

#include "crawl/crawl_host.h"

namespace qvl::bench {

class QuietHost : public qvl::CrawlHost {
 public:
  void BeginCrawlDisplay(const char*, int) override {}
  void EndCrawlDisplay() override {}
  void AddRow(int, const char*, const char*) override {}
  void UpdateRow(int, const char*, const char*) override {}
  void DeleteRow(int) override {}
  void ShowCounters(const qvl::CounterDisplay&) override {}
  bool AskYesNo(const char*) override { return false; }
  void ShowMessage(const char*) override {}
  int RunProcessing(const char*, const char*, const std::function<int()>& job) override { return job(); }
};

}  // namespace qvl::bench
