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

std::vector<StoredPageLine> StoredPageLines(const UrlDatabase& database, bool byTitle);

}  // namespace qvl
