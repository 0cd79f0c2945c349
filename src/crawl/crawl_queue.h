// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl queue: addresses waiting to be fetched, oldest first, so the
// crawl proceeds roughly level by level.
#include <cstdint>
#include <deque>
#include <string>

namespace qvl {

struct QueueItem {
  std::string url;         // fragment removed
  std::uint8_t level = 1;  // 1 for an entry's starting address
  std::string localName;   // the name recorded in the URL database
  std::uint8_t notHtml = 0;
  std::int32_t entryIndex = 0;
};

class CrawlQueue {
 public:
  // Appends the item; the queue grows with the site.
  void Push(QueueItem item);
  // Takes the oldest item; false when nothing waits.
  [[nodiscard]] bool Pop(QueueItem* item);

  [[nodiscard]] std::size_t Pending() const { return items_.size(); }
  // Items ever pushed: the progress figure.
  [[nodiscard]] std::size_t Total() const { return total_; }

 private:
  std::deque<QueueItem> items_;
  std::size_t total_ = 0;
};

}  // namespace qvl
