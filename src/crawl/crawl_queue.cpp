// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_queue.h"

#include <utility>

namespace qvl {

void CrawlQueue::Push(QueueItem item) {
  items_.push_back(std::move(item));
  ++total_;
}

bool CrawlQueue::Pop(QueueItem* item) {
  if (items_.empty()) return false;
  *item = std::move(items_.front());
  items_.pop_front();
  return true;
}

}  // namespace qvl
