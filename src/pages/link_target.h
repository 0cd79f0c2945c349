#pragma once
// Where one link found in a page or a stylesheet points in the stored copy:
// at the local copy when the entry fetches it (it is then registered with
// the crawl), at its absolute address on the web when it is an http link
// that is not fetched, or nowhere new (another scheme).
#include "pages/page_context.h"

namespace qvl {

enum class LinkTarget {
  kUnchanged,  // written as it stands
  kWeb,        // value holds the absolute address
  kLocal,      // value holds the reference to the local copy
};

// value has kUrlSize bytes. mayFetch false (a form's action) never fetches.
[[nodiscard]] LinkTarget TargetOfLink(PageContext& context, const char* link, bool mayFetch, char* value);

}  // namespace qvl
