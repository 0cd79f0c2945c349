// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/stored_pages.h"

#include <algorithm>

#include "pages/character_references.h"

namespace qvl {

namespace {
constexpr std::size_t kLineLimit = 99;
}

std::vector<int> StoredPageRecords(const UrlDatabase& database) {
  std::vector<int> records;
  for (int i = 0; i < database.Count(); ++i) {
    const UrlRecord& record = database.Get(i);
    if (record.state == UrlState::Stored && record.notHtml == 0) records.push_back(i);
  }
  return records;
}

std::string StoredPageText(const UrlRecord& record, bool byTitle) {
  const std::size_t indent =
      std::min<std::size_t>(record.level > 0 ? (record.level - 1u) * 2u : 0u, kLineLimit);
  std::string line(indent, ' ');
  // A title is shown as a browser shows it, its character references read.
  const std::string text =
      byTitle && !record.title.empty() ? DecodeCharacterReferences(record.title) : record.Url().str();
  // A text that would not fit leaves the line blank, yet still viewable.
  if (line.size() + text.size() < kLineLimit) line += text;
  return line;
}

std::vector<StoredPageLine> StoredPageLines(const UrlDatabase& database, bool byTitle) {
  std::vector<StoredPageLine> lines;
  for (int i : StoredPageRecords(database)) lines.push_back({StoredPageText(database.Get(i), byTitle), i});
  return lines;
}

}  // namespace qvl
