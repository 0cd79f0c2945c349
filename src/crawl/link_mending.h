// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Links are written when a page is stored, before the files they lead to
// are fetched. At the end of a crawl, the stored pages whose local links
// lead to a file that took another name (named after its type) or that
// failed with no copy to show are scanned again from their stored copy:
// the first then lead to the new name, the second to the web, as every
// link the crawl cannot serve. OLDREF keeps the original, so an update that
// stores the file makes the link local again.

namespace qvl {

struct CrawlRecords;
struct StorageLayout;
struct TProject;
class CrawlLog;

// Scans those pages again; a page that cannot be read or written stays as
// it was (the log says when not every page could be named). Returns how
// many pages changed.
int MendStoredLinks(const TProject& project, CrawlRecords& records, const StorageLayout& layout,
                    CrawlLog& log);

}  // namespace qvl
