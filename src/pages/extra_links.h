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
#include <string>

#include "pages/page_context.h"
#include "pages/tag_attributes.h"

namespace qvl {

// Made for every tag: empty strings cost nothing until a link is rewritten.
struct ExtraLinks {
  struct Original {
    const char* attribute = nullptr;  // null: nothing to keep
    std::string value;
  };
  // srcset or poster, four lazy sources, a lazy background.
  Original originals[6];
  // Grows with what it holds: a srcset pointed at the web may be long.
  std::string text;
};

// Rewrites the extra link attributes of the tag text, whose name (read with
// ReadTagName) ends at nameEnd; returns the text to go on with: tag itself
// when nothing changed, otherwise extra.text, whose name ends at the same
// place. The originals to append after the tag's attributes are left in
// extra.
// Whether the tag's attributes (after its name) hold one of those this file
// rewrites: srcset, poster, style or a lazy source.
[[nodiscard]] bool MentionsExtraLink(const char* rest);

const char* RewriteExtraLinks(const char* tag, const char* name, std::size_t nameEnd, PageContext& context,
                              ExtraLinks& extra);

// Every candidate address of a srcset value rewritten whole, however long,
// the descriptors and separators kept. local tells whether any candidate
// now points at a local copy. assumedClass as TargetOfLink takes it.
[[nodiscard]] std::string RewriteSrcset(PageContext& context, const char* srcset, bool& local,
                                        int assumedClass = -1);

}  // namespace qvl
