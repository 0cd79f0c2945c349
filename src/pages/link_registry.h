#pragma once
// What the link rewriter needs from the crawl for a link it fetches: record
// the address (once per crawl) and tell the local file it is stored in.
#include <cstddef>

namespace qvl {

class LinkRegistry {
 public:
  virtual ~LinkRegistry() = default;
  // Finds the absolute address among the known addresses, or records it with
  // a new local name; queues it (without its fragment) at level, under
  // entryIndex, unless this crawl has queued it already. localName receives
  // the address's local file name in any case. False only when the address
  // cannot be recorded; the link then points at the web.
  virtual bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                            char* localName, std::size_t localNameSize) = 0;
};

}  // namespace qvl
