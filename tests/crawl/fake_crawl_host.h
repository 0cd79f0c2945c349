// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted crawl host: records what the crawl shows and asks, answers
// questions as told, and runs a hook at every pass (to cancel or to change
// the connections through the control while the crawl runs).
#include <functional>
#include <string>
#include <vector>

#include "crawl/crawl_control.h"
#include "crawl/crawl_host.h"

namespace qvl::testing_support {

class FakeCrawlHost : public CrawlHost {
 public:
  void BeginCrawlDisplay(const char* caption, int maxConnections) override {
    caption_ = caption;
    begunWithConnections = maxConnections;
  }
  void EndCrawlDisplay() override {
    ended = true;
    rowsAtEnd = static_cast<int>(rows.size());
  }
  void AddRow(int index, const char* location, const char*) override {
    if (index != static_cast<int>(rows.size())) rowOrderErrors++;
    rows.push_back(location);
    addedRows.push_back(index);
    highestRow = std::max(highestRow, index);
  }
  void UpdateRow(int index, const char* location, const char* status) override {
    if (index < 0 || index >= static_cast<int>(rows.size())) {
      rowOrderErrors++;
      return;
    }
    rows[static_cast<std::size_t>(index)] = location;
    statuses.push_back(status);
  }
  void DeleteRow(int index) override {
    if (index != static_cast<int>(rows.size()) - 1) rowOrderErrors++;
    if (!rows.empty()) rows.pop_back();
  }
  void ShowCounters(const CounterDisplay& counters) override {
    lastCountText = counters.countText;
    if (counters.barPosition > counters.barMaximum) barErrors++;
    ++passes;
    if (onPass) onPass(*this);
  }
  bool AskYesNo(const char* question) override {
    questions.push_back(question);
    return answerYes;
  }
  void ShowMessage(const char* text) override { messages.push_back(text); }
  void ReportProblem(const char* text) override { problems.push_back(text); }
  void AddressFinished(const char* address, AddressOutcome outcome, const char*) override {
    if (outcome == AddressOutcome::Cancelled) cancelledAddresses.push_back(address);
  }
  int RunProcessing(const char* caption, const char* label, const std::function<int()>& job) override {
    processing.push_back(std::string(caption) + "|" + label);
    return job();
  }
  // What a front end's Cancel and connections control do.
  void Cancel() { control.Cancel(); }
  void SetMaxConnections(int value) { control.SetMaxConnections(value); }
  const std::string& Caption() const { return caption_; }

  // The crawl runs with this control (the fixture hands it to StartCrawl).
  CrawlControl control;
  std::function<void(FakeCrawlHost&)> onPass;
  bool answerYes = true;
  int passes = 0;
  int begunWithConnections = 0;
  bool ended = false;
  int rowsAtEnd = -1;
  int highestRow = -1;
  int rowOrderErrors = 0;
  int barErrors = 0;
  std::vector<std::string> rows;
  std::vector<int> addedRows;
  std::vector<std::string> statuses;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::vector<std::string> problems;
  std::vector<std::string> cancelledAddresses;  // AddressFinished with Cancelled, in order
  std::vector<std::string> processing;
  std::string lastCountText;

 private:
  std::string caption_;
};

}  // namespace qvl::testing_support
