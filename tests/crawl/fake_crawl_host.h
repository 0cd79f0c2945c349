#pragma once
// A scripted crawl host: records what the crawl shows and asks, answers
// questions as told, and runs a hook at every event pass (to cancel or to
// change the connections while the crawl runs).
#include <functional>
#include <string>
#include <vector>

#include "crawl/crawl_host.h"

namespace qvl::testing_support {

class FakeCrawlHost : public CrawlHost {
 public:
  void BeginCrawlDisplay(const char* caption, int max_connections, CancelFlag* cancel) override {
    caption_ = caption;
    max_connections_ = max_connections;
    cancel_ = cancel;
  }
  void EndCrawlDisplay() override {
    ended = true;
    rows_at_end = static_cast<int>(rows.size());
    cancel_ = nullptr;
  }
  void ProcessEvents() override {
    ++passes;
    if (on_pass) on_pass(*this);
  }
  void ProcessOneEvent() override {
    ++single_events;
    if (on_single_event) on_single_event(*this);
  }
  void AddRow(int index, const char* location, const char*) override {
    if (index != static_cast<int>(rows.size())) row_order_errors++;
    rows.push_back(location);
    added_rows.push_back(index);
    highest_row = std::max(highest_row, index);
  }
  void UpdateRow(int index, const char* location, const char* status) override {
    if (index < 0 || index >= static_cast<int>(rows.size())) {
      row_order_errors++;
      return;
    }
    rows[static_cast<std::size_t>(index)] = location;
    statuses.push_back(status);
  }
  void DeleteRow(int index) override {
    if (index != static_cast<int>(rows.size()) - 1) row_order_errors++;
    if (!rows.empty()) rows.pop_back();
  }
  void ShowCounters(const CounterDisplay& counters) override {
    last_count_text = counters.count_text;
    if (counters.bar_position > counters.bar_maximum) bar_errors++;
  }
  int MaxConnections() override { return max_connections_; }
  bool AskYesNo(const char* question) override {
    questions.push_back(question);
    return answer_yes;
  }
  void ShowMessage(const char* text) override { messages.push_back(text); }
  void ReportProblem(const char* text) override { problems.push_back(text); }
  int RunProcessing(const char* caption, const char* label, const std::function<int()>& job) override {
    processing.push_back(std::string(caption) + "|" + label);
    return job();
  }
  void WaitForActivity(const WaitSocket* sockets, int count, int max_ms) override {
    ++waits;
    CrawlHost::WaitForActivity(sockets, count, max_ms);
  }

  void Cancel() {
    if (cancel_ != nullptr) cancel_->Set();
  }
  void SetMaxConnections(int value) { max_connections_ = value; }
  const std::string& Caption() const { return caption_; }

  std::function<void(FakeCrawlHost&)> on_pass;
  std::function<void(FakeCrawlHost&)> on_single_event;
  bool answer_yes = true;
  int passes = 0;
  int single_events = 0;
  int waits = 0;
  bool ended = false;
  int rows_at_end = -1;
  int highest_row = -1;
  int row_order_errors = 0;
  int bar_errors = 0;
  std::vector<std::string> rows;
  std::vector<int> added_rows;
  std::vector<std::string> statuses;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::vector<std::string> problems;
  std::vector<std::string> processing;
  std::string last_count_text;

 private:
  std::string caption_;
  int max_connections_ = 7;
  CancelFlag* cancel_ = nullptr;
};

}  // namespace qvl::testing_support
