// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_target.h"

#include <cstring>
#include <string>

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

namespace {

// The reference to the local copy of a registered link; its fragment still
// follows.
std::string LocalValue(PageContext& context, const std::string& absolute, const LinkPlace& place) {
  // The file lies where its known address puts it.
  std::string target = place.address[0] != '\0' ? place.address : absolute;
  if (const std::size_t hash = absolute.find('#'); hash != std::string::npos) target += absolute.substr(hash);
  char reference[kLocalLinkSize];
  if (context.pageDirectory != nullptr) {
    LocalReferenceFrom(reference, context.project->StorageMode, context.pageDirectory, target.c_str(),
                       place.localName);
  } else {
    LocalReference(reference, context.project->StorageMode, context.location.url, target.c_str(),
                   place.localName);
  }
  return reference;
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
  CopyBounded(value, LocalValue(context, absolute, place).c_str(), kUrlSize);
  return LinkTarget::Local;
}

LinkTarget TargetOfLinkText(PageContext& context, const char* found, bool mayFetch, std::string& value,
                            int assumedClass) {
  std::string link = found;
  const bool web = CleanWebLinkText(link);
  if (link.empty() || link[0] == '#' || !web) return LinkTarget::Unchanged;
  const std::string absolute = ResolvePageLinkText(link.c_str(), context.base, context.page.url);
  LinkPlace place;
  if (!mayFetch || !FetchLink(context, absolute.c_str(), assumedClass, place)) {
    value = absolute;
    return LinkTarget::Web;
  }
  value = LocalValue(context, absolute, place);
  return LinkTarget::Local;
}

}  // namespace qvl
