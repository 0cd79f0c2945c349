// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the page pipeline hands the scanner for one fetched page. Everything
// is owned by the caller; the scanner keeps nothing after it returns.
#include <cstddef>
#include <string>

#include "common/cancel_flag.h"
#include "pages/email_collector.h"
#include "pages/link_registry.h"
#include "pages/page_output.h"
#include "project/project.h"

namespace qvl {

class LinkMemo;

// The base address from a BASE HREF: at most 1023 characters in 2000 bytes.
inline constexpr std::size_t kPageBaseSize = 2000;
// The page pipeline's title capacity.
inline constexpr std::size_t kPageTitleCapacity = 199;

// The fields of a queued address that the scanner reads.
struct PageItem {
  const char* url = "";
  int level = 1;
  const char* localName = "";
  bool notHtml = false;
  int entryIndex = 0;
};

struct PageContext {
  const char* inputPath = "";  // the downloaded page
  // The downloaded page when it was kept in memory; inputPath is then not
  // read, and the stored page keeps the date it is written at.
  const std::string* inputData = nullptr;
  const char* outputPath = "";  // the stored page: the location item's local path
  // Set when the page is scanned again from its stored copy: the output is
  // written only when it differs from this file, so an unchanged page costs
  // no write (no output file appears then).
  const char* unchangedPath = nullptr;
  // The page as fetched; its URL (the final address after a redirect) is
  // what links are resolved against, its level and entry go to the links.
  PageItem page;
  // The page as it was queued; its URL names the page's local directory.
  PageItem location;
  const TProject* project = nullptr;
  EmailCollector* emails = nullptr;  // null: nothing is collected
  char* title = nullptr;             // titleCapacity bytes; receives the title or stays empty
  std::size_t titleCapacity = 0;
  bool followLinks = false;  // the page's level is below the entry's limit
  LinkRegistry* registry = nullptr;
  const CancelFlag* cancel = nullptr;  // may be null; read every few kilobytes
  // Only the links are wanted, in their order: no tag is rewritten, and
  // what is written may be anything.
  bool linksOnly = false;
  // The links' readings, noted by a first walk and taken back by the
  // second of the same bytes; null: every link is worked out.
  LinkMemo* memo = nullptr;

  // Working storage of one walk, set by ScanPage.
  char* base = nullptr;  // kPageBaseSize bytes, starts empty
  PageOutput* output = nullptr;
  // The location's RelativeLocalDirectory, which every local link starts
  // from; null: worked out for each link.
  const char* pageDirectory = nullptr;
};

}  // namespace qvl
