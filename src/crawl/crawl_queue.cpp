// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_queue.h"

#include <utility>

namespace qvl {

bool CrawlQueue::Push(QueueItem item) {
  if (items_.size() >= kMaxPending) return false;
  items_.push_back(std::move(item));
  ++total_;
  return true;
}

bool CrawlQueue::Pop(QueueItem* item) {
  if (items_.empty()) return false;
  *item = std::move(items_.front());
  items_.pop_front();
  return true;
}

}  // namespace qvl
