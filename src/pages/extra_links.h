// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The links a tag carries besides the one of the link tag table: every
// candidate of an IMG's or SOURCE's srcset, a VIDEO's poster, the real
// source of a lazy image (data-src, data-srcset, data-original,
// data-lazy-src on IMG, SOURCE and IFRAME; data-bg on any element), and the
// stylesheet of any tag's style attribute. Such a value pointed at local
// copies keeps its original in an OLD<name> attribute (OLDSRCSET,
// OLDPOSTER, OLDDATA-SRC...) beside OLDREF, read back on an update; a style
// attribute keeps its originals inside the stylesheet.
#include <cstddef>

#include "pages/page_context.h"
#include "pages/tag_attributes.h"

namespace qvl {

// Made for every tag: only the first byte of each buffer is cleared.
struct ExtraLinks {
  struct Original {
    Original() { value[0] = '\0'; }
    const char* attribute = nullptr;  // null: nothing to keep
    char value[kAttributeValueSize];
  };
  ExtraLinks() { text[0] = '\0'; }
  // srcset or poster, four lazy sources, a lazy background.
  Original originals[6];
  char text[kRewrittenTagSize];
};

// Rewrites the extra link attributes of the tag text, whose name (read with
// ReadTagName) ends at nameEnd; returns the text to go on with: tag itself
// when nothing changed, otherwise extra.text, whose name ends at the same
// place. The originals to append after the tag's attributes are left in
// extra.
const char* RewriteExtraLinks(const char* tag, const char* name, std::size_t nameEnd, PageContext& context,
                              ExtraLinks& extra);

// Every candidate address of a srcset value rewritten into out (size bytes),
// the descriptors and separators kept. False when it does not fit (every
// candidate is still registered). local
// tells whether any candidate now points at a local copy.
// assumedClass as TargetOfLink takes it.
[[nodiscard]] bool RewriteSrcset(PageContext& context, const char* srcset, char* out, std::size_t size,
                                 bool& local, int assumedClass = -1);

}  // namespace qvl
