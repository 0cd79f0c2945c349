#pragma once
// The crawl's host on a terminal or in a script: a live display of the
// connection rows, counters, bar and times on a terminal (at most ten
// redraws a second), one line per finished address otherwise, or only the
// summary and errors when quiet.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crawl/crawl_host.h"

namespace qvl::cli {

enum class DisplayMode { Live, Lines, Quiet };
enum class RemovalAnswer { Ask, Yes, No };

class CliCrawlHost : public CrawlHost {
 public:
  CliCrawlHost(DisplayMode mode, int maxConnections, RemovalAnswer removal, std::FILE* out, std::FILE* err);

  void BeginCrawlDisplay(const char* caption, int max_connections, CancelFlag* cancel) override;
  void EndCrawlDisplay() override;
  void ProcessEvents() override;
  void ProcessOneEvent() override;
  void AddRow(int index, const char* location, const char* status) override;
  void UpdateRow(int index, const char* location, const char* status) override;
  void DeleteRow(int index) override;
  void ShowCounters(const CounterDisplay& counters) override;
  int MaxConnections() override { return maxConnections_; }
  bool AskYesNo(const char* question) override;
  void ShowMessage(const char* text) override;
  void ReportProblem(const char* text) override;
  int RunProcessing(const char* caption, const char* label, const std::function<int()>& job) override;
  void AddressFinished(const char* address, bool stored, const char* reason) override;

  int Failures() const { return failures_; }
  bool Cancelled() const { return cancelRequested_; }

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
  int maxConnections_;
  RemovalAnswer removal_;
  std::FILE* out_;
  std::FILE* err_;
  CancelFlag* cancel_ = nullptr;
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
  int failures_ = 0;
};

}  // namespace qvl::cli
