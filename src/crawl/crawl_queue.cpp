// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_queue.h"

#include <utility>

namespace qvl {

void CrawlQueue::Push(int record, int level, bool notHtml, int entryIndex, std::string url) {
  Waiting waiting;
  waiting.record = record;
  waiting.entryIndex = entryIndex;
  waiting.level = static_cast<std::uint8_t>(level);
  waiting.notHtml = notHtml ? 1 : 0;
  if (!url.empty()) {
    waiting.spelling = static_cast<std::int32_t>(spellings_.size());
    spellings_.push_back(std::move(url));
  }
  items_.push_back(waiting);
  ++total_;
}

bool CrawlQueue::Pop(const UrlDatabase& database, QueueItem* item) {
  if (items_.empty()) return false;
  const Waiting waiting = items_.front();
  items_.pop_front();
  const UrlRecord& record = database.Get(waiting.record);
  item->url = waiting.spelling >= 0 ? std::move(spellings_[static_cast<std::size_t>(waiting.spelling)])
                                    : record.Url().str();
  item->localName = record.LocalName();
  item->level = waiting.level;
  item->notHtml = waiting.notHtml;
  item->entryIndex = waiting.entryIndex;
  return true;
}

}  // namespace qvl
