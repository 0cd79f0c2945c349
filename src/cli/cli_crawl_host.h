// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl's host on a terminal or in a script: a live display of the
// connection rows, counters, bar and times on a terminal (at most ten
// redraws a second), one line per finished address otherwise, or only the
// summary and errors when quiet.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crawl/crawl_control.h"
#include "crawl/crawl_host.h"
#include "crawl/crawl_link_registry.h"

namespace qvl::cli {

enum class DisplayMode { Live, Lines, Quiet };
enum class RemovalAnswer { Ask, Yes, No };

class CliCrawlHost : public CrawlHost {
 public:
  // control (may be null) is cancelled by the first Ctrl-C.
  CliCrawlHost(DisplayMode mode, CrawlControl* control, RemovalAnswer removal, std::FILE* out,
               std::FILE* err);

  void BeginCrawlDisplay(const char* caption, int maxConnections) override;
  void EndCrawlDisplay() override;
  void AddRow(int index, const char* location, const char* status) override;
  void UpdateRow(int index, const char* location, const char* status) override;
  void DeleteRow(int index) override;
  // Also where a Ctrl-C is noticed: the crawl calls it every pass.
  void ShowCounters(const CounterDisplay& counters) override;
  [[nodiscard]] bool AskYesNo(const char* question) override;
  void ShowMessage(const char* text) override;
  void ReportProblem(const char* text) override;
  [[nodiscard]] int RunProcessing(const char* caption, const char* label,
                                  const std::function<int()>& job) override;
  void AddressFinished(const char* address, AddressOutcome outcome, const char* reason) override;

  // How many addresses ended in each way.
  struct Tally {
    int fetched = 0;
    int notModified = 0;
    int fresh = 0;
    int failed = 0;
    int cancelled = 0;
    [[nodiscard]] int Total() const { return fetched + notModified + fresh + failed + cancelled; }
  };
  [[nodiscard]] int Failures() const { return tally_.failed; }
  // After the crawl: the tally line, and on a terminal the failures (the
  // first few, the rest counted and left to the log at logPath).
  // The copy's own health closes it: local links left broken by failures.
  void PrintEndReport(const std::string& logPath, const CrawlLinkRegistry::BrokenLinks& broken);
  void PrintSentence(const std::string& sentence);
  [[nodiscard]] bool Cancelled() const { return cancelRequested_; }

 private:
  struct Row {
    std::string location;
    std::string status;
  };
  void CheckInterrupt();
  void Redraw(bool force);
  void ClearDisplay();
  std::vector<std::string> DisplayLines() const;

  DisplayMode mode_;
  CrawlControl* control_;
  RemovalAnswer removal_;
  std::FILE* out_;
  std::FILE* err_;
  bool cancelRequested_ = false;
  bool crawlBegun_ = false;
  std::vector<Row> rows_;
  std::string timeText_;
  std::string countText_;
  int barMaximum_ = 100;
  int barPosition_ = 0;
  int linesShown_ = 0;
  std::uint32_t lastDraw_ = 0;
  bool dirty_ = false;
  Tally tally_;
  // The first failures with their reasons, for the end of a live run.
  std::vector<std::string> failureLines_;
};

}  // namespace qvl::cli
