// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stored pages of a project as the quick view lists them: one line per
// stored HTML page, in database order, indented by link level, by title or
// by address.
#include <string>
#include <vector>

#include "crawl/url_database.h"

namespace qvl {

struct StoredPageLine {
  std::string text;  // at most 99 characters
  int record;        // index in the database
};

// The records listed, in database order; a list of any length can hold
// them and make each line only when it is shown.
std::vector<int> StoredPageRecords(const UrlDatabase& database);
// The line of one listed record.
std::string StoredPageText(const UrlRecord& record, bool byTitle);

std::vector<StoredPageLine> StoredPageLines(const UrlDatabase& database, bool byTitle);

}  // namespace qvl
