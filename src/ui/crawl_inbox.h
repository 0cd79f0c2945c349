// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the crawl thread hands to the progress dialog's thread: display
// updates, and calls that wait for the user's answer. Everything passes
// under one std::mutex, so the hand-over is plain to ThreadSanitizer; the
// dialog's thread is woken through a descriptor and takes the updates in
// order. Repeated counters and row texts collapse into their latest value,
// so a fast crawl cannot flood a busy window.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wake_signal.h"

namespace qvl::ui {

struct DisplayOp {
  enum class Kind {
    Begin,
    End,
    AddRow,
    UpdateRow,
    DeleteRow,
    Counters,
    Ask,
    Message,
    Problem,
    ProcessingBegin,
    ProcessingProgress,
    ProcessingEnd,
    Finished
  };
  Kind kind = Kind::End;
  int index = 0;       // row; Begin: the connections; Counters, ProcessingProgress: the maximum
  int position = 0;    // Counters, ProcessingProgress: how far
  std::string first;   // caption, location, time text, question or message
  std::string second;  // status, count text, processing label
  int call = 0;        // the waiting call this op answers to; 0 for none
};

class CrawlInbox {
 public:
  // From the crawl thread.
  void Post(DisplayOp op);
  // Posts op and waits for Answer; fallback once the inbox is closed.
  int Call(DisplayOp op, int fallback);

  // From the dialog's thread.
  std::vector<DisplayOp> Take();
  void Answer(int call, int value);
  // No answers come any more: waiting and later calls get their fallback.
  void Close();
  int WakeFd() const { return wake_.Fd(); }
  void ClearWake() const { wake_.Clear(); }

 private:
  // Replaces a queued op of the same kind and row when nothing that
  // changes the rows stands between them; true when it did.
  bool Collapse(const DisplayOp& op);

  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<DisplayOp> ops_;
  int nextCall_ = 1;
  int answeredCall_ = 0;
  int answer_ = 0;
  bool closed_ = false;
  WakeSignal wake_;
};

}  // namespace qvl::ui
