// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_target.h"

#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/file_class.h"
#include "pages/link_filter.h"
#include "pages/link_rewriter.h"
#include "pages/link_value.h"
#include "pages/local_reference.h"
#include "pages/tag_attributes.h"
#include "url/url.h"

namespace qvl {

namespace {

// Registers the link and yields where its file lies; false when it is not
// fetched (the rules, the level) or cannot be recorded.
bool FetchLink(PageContext& context, const char* absolute, int assumedClass, LinkPlace& place) {
  if (!context.followLinks || context.registry == nullptr || context.project == nullptr) return false;
  const TEntry* entry = context.project->Entries.Get(context.page.entryIndex);
  if (entry == nullptr) return false;
  int fileClass = 0;
  if (!TestLinkAs(absolute, *entry, assumedClass, fileClass)) return false;
  return context.registry->RegisterLink(absolute, context.page.level + 1, !IsPageClass(fileClass),
                                        context.page.entryIndex, place);
}

}  // namespace

LinkTarget TargetOfLink(PageContext& context, const char* found, bool mayFetch, char* value,
                        int assumedClass) {
  char link[kAttributeValueSize];
  CopyBounded(link, found);
  const bool web = CleanWebLinkValue(link, sizeof link);
  // Another scheme, or a place in this page, stays as it is.
  if (link[0] == '\0' || link[0] == '#' || !web) return LinkTarget::Unchanged;
  char absolute[kUrlSize];
  if (!ResolvePageLink(absolute, link, context.base, context.page.url)) {
    if (context.registry != nullptr) context.registry->NoteLinkLeftAsItIs(found);
    return LinkTarget::Unchanged;
  }
  LinkPlace place;
  if (!mayFetch || !FetchLink(context, absolute, assumedClass, place)) {
    CopyBounded(value, absolute, kUrlSize);
    return LinkTarget::Web;
  }
  // The file lies where its known address puts it; the link's fragment
  // still follows.
  char target[kUrlSize];
  CopyBounded(target, place.address[0] != '\0' ? place.address : absolute);
  // Dropped: what does not fit is left out whole.
  if (const char* fragment = std::strchr(absolute, '#')) (void)AppendBounded(target, fragment);
  char reference[kLocalLinkSize];
  if (context.pageDirectory != nullptr) {
    LocalReferenceFrom(reference, context.project->StorageMode, context.pageDirectory, target,
                       place.localName);
  } else {
    LocalReference(reference, context.project->StorageMode, context.location.url, target, place.localName);
  }
  CopyBounded(value, reference, kUrlSize);
  return LinkTarget::Local;
}

}  // namespace qvl
