// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page or a stylesheet scanned in two steps, so that the reading and the
// writing can run on a thread of their own while only the crawl's thread
// touches its registry: the first step reads the download and lists its
// links in the order the document has them; the crawl registers them in
// that order (RegisterPageLinks) and the second step writes the stored
// copy pointing at the local names the crawl gave. The stored bytes are
// those ScanPage and ScanStylesheet write with the registry called on the
// way, since what a page links to never hangs on the answers.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pages/download_scan.h"
#include "pages/link_registry.h"
#include "pages/page_context.h"

namespace qvl {

// One call the scan makes of the registry, as the first step met it.
struct PageLink {
  // The absolute address to register, or the link left as it is; its
  // data() ends in a NUL. It lives as long as the scan that listed it.
  std::string_view address;
  bool leftAsItIs = false;  // a NoteLinkLeftAsItIs call, not a RegisterLink one
  int level = 0;
  bool notHtml = false;
  int entryIndex = 0;
};

// What the registry said of each link, at the link's place in the list.
// The texts share one buffer: a page has dozens of links, each of which
// would otherwise cost two allocations on one thread and two frees on
// another.
class PageLinkAnswers {
 public:
  void Clear();
  void Add(bool recorded, const char* localName, const char* address);
  std::size_t Size() const { return entries_.size(); }
  bool Recorded(std::size_t i) const { return entries_[i].recorded; }
  const char* LocalName(std::size_t i) const { return text_.c_str() + entries_[i].localName; }
  const char* Address(std::size_t i) const { return text_.c_str() + entries_[i].address; }

 private:
  struct Entry {
    std::size_t localName = 0;
    std::size_t address = 0;
    bool recorded = false;
  };
  std::vector<Entry> entries_;
  std::string text_;
};

enum class ScanSubject { Page, Stylesheet };

class PageScan {
 public:
  // context as ScanPage takes it; its registry is not used, and what it
  // points at must live until the scan is written.
  PageScan(const PageContext& context, ScanSubject subject);

  // The first step. False when the input cannot be opened (ScanPage's
  // unread result). When the stored file cannot be opened no link is listed.
  [[nodiscard]] bool ReadLinks();
  const std::vector<PageLink>& Links() const { return links_; }

  // The second step, with one answer for each link. False when the walk
  // met its links otherwise than the first step did; they then point at
  // the web, and the stored copy is not the one ScanPage would write.
  [[nodiscard]] bool Write(const PageLinkAnswers& answers);

  // Whether the input was read and why it or the stored copy failed, as
  // ScanPage says it.
  DownloadScan Result() const { return steps_.Result(); }

 private:
  DownloadSteps steps_;
  std::vector<PageLink> links_;
  // The links' addresses, one after another, each ending in a NUL.
  std::string linkText_;
};

// The links handed to registry in their order, each answer at its link's place.
void RegisterPageLinks(const std::vector<PageLink>& links, LinkRegistry& registry, PageLinkAnswers& answers);

}  // namespace qvl
