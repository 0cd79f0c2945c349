// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/crawl_inbox.h"

#include <utility>

namespace qvl::ui {

namespace {

bool Collapsible(DisplayOp::Kind kind) {
  return kind == DisplayOp::Kind::UpdateRow || kind == DisplayOp::Kind::Counters ||
         kind == DisplayOp::Kind::ProcessingProgress;
}

bool ChangesRows(DisplayOp::Kind kind) { return !Collapsible(kind); }

}  // namespace

bool CrawlInbox::Collapse(const DisplayOp& op) {
  if (!Collapsible(op.kind)) return false;
  for (auto it = ops_.rbegin(); it != ops_.rend() && !ChangesRows(it->kind); ++it) {
    if (it->kind == op.kind && (op.kind != DisplayOp::Kind::UpdateRow || it->index == op.index)) {
      *it = op;
      return true;
    }
  }
  return false;
}

void CrawlInbox::Post(DisplayOp op) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || Collapse(op)) return;
    wake = ops_.empty();
    ops_.push_back(std::move(op));
  }
  if (wake) wake_.Signal();
}

int CrawlInbox::Call(DisplayOp op, int fallback) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return fallback;
  const int call = nextCall_++;
  op.call = call;
  const bool wake = ops_.empty();
  ops_.push_back(std::move(op));
  if (wake) wake_.Signal();
  // The wait releases the mutex, so Take() and Answer() can run; the condition filters out
  // spurious wake-ups.
  answered_.wait(lock, [&] { return closed_ || answeredCall_ == call; });
  return answeredCall_ == call ? answer_ : fallback;
}

std::vector<DisplayOp> CrawlInbox::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(ops_, {});
}

void CrawlInbox::Answer(int call, int value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answeredCall_ = call;
    answer_ = value;
  }
  answered_.notify_all();
}

void CrawlInbox::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ops_.clear();
  }
  answered_.notify_all();
}

}  // namespace qvl::ui
