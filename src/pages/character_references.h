// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Character references (&amp; &#8212; &#x2014;) as a browser reads them, for
// titles shown to the user and attribute values resolved as links.
#include <string>
#include <string_view>

namespace qvl {

enum class ReferenceContext {
  Text,
  // In an attribute value a name without its ";" before "=" or a letter or
  // digit stays as written, so "?a=1&copy=2" keeps its query.
  Attribute,
};

// The text with every reference replaced by its character in UTF-8; an
// unknown name stays as written, a number outside Unicode becomes U+FFFD.
[[nodiscard]] std::string DecodeCharacterReferences(std::string_view text,
                                                    ReferenceContext context = ReferenceContext::Text);

}  // namespace qvl
