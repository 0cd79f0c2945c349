// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the link rewriter needs from the crawl for a link it fetches: record
// the address (once per crawl) and tell the local file it is stored in.
#include "pages/local_reference.h"
#include "url/url.h"

namespace qvl {

// Where the file of a registered link lies. Made for every link: only the
// first byte of each buffer is cleared.
struct LinkPlace {
  LinkPlace() { localName[0] = address[0] = '\0'; }
  char localName[kLocalReferenceSize];
  // The address whose directory holds the file: the known address the link
  // was found as, which may differ from the link (a redirect's target).
  char address[kUrlSize];
};

class LinkRegistry {
 public:
  virtual ~LinkRegistry() = default;
  // Finds the absolute address among the known addresses, or records it with
  // a new local name; queues it (without its fragment) at level, under
  // entryIndex, unless this crawl has queued it already. place receives where
  // its file lies in any case. False only when the address cannot be
  // recorded; the link then points at the web.
  [[nodiscard]] virtual bool RegisterLink(const char* absolute, int level, bool notHtml, int entryIndex,
                                          LinkPlace& place) = 0;
  // A link too long to be read or resolved whole is left in the page as it
  // was, never followed as the shorter address it would have become; the
  // crawl says so in its log.
  virtual void NoteLinkLeftAsItIs(const char* link) { static_cast<void>(link); }
};

}  // namespace qvl
