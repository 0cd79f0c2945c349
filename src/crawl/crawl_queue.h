// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl queue: addresses waiting to be fetched, oldest first, so the
// crawl proceeds roughly level by level. A waiting address is held as the
// number of its URL database record, not as copies of its texts: a large
// site queues hundreds of thousands of them.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "crawl/url_database.h"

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
  // Appends the address of record. url, when not empty, is the spelling it
  // is fetched under instead of the record's own (an entry's starting
  // address as the entry writes it).
  void Push(int record, int level, bool notHtml, int entryIndex, std::string url = {});
  // Takes the oldest item, its address and local name from database; false
  // when nothing waits.
  [[nodiscard]] bool Pop(const UrlDatabase& database, QueueItem* item);

  [[nodiscard]] std::size_t Pending() const { return items_.size(); }
  // Items ever pushed: the progress figure.
  [[nodiscard]] std::size_t Total() const { return total_; }

 private:
  struct Waiting {
    std::int32_t record = 0;
    std::int32_t entryIndex = 0;
    std::int32_t spelling = -1;  // into spellings_, -1: the record's own
    std::uint8_t level = 1;
    std::uint8_t notHtml = 0;
  };
  std::deque<Waiting> items_;
  std::vector<std::string> spellings_;
  std::size_t total_ = 0;
};

}  // namespace qvl
