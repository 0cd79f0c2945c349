// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/character_references.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

TEST(DecodeCharacterReferences, ReadsWhatABrowserReads) {
  struct Case {
    const char* text;
    ReferenceContext context;
    const char* decoded;
  };
  // In Text a bare &amp is decoded, but &mdash without its semicolon is not. In an Attribute &copy
  // followed by = stays as written, so the query ?a=1&copy=2 keeps its parameter. Zero, surrogates
  // and numbers beyond Unicode each become U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"Tom &amp; Jerry", ReferenceContext::Text, "Tom & Jerry"},
      {"Intro &#8212; part 1", ReferenceContext::Text, "Intro \xE2\x80\x94 part 1"},
      {"&#x2014;&#X41;", ReferenceContext::Text,
       "\xE2\x80\x94"
       "A"},
      {"caf&eacute;", ReferenceContext::Text, "caf\xC3\xA9"},
      {"a&lt;b&gt;c", ReferenceContext::Text, "a<b>c"},
      {"&#150; dash", ReferenceContext::Text, "\xE2\x80\x93 dash"},  // windows-1252
      {"&#0;&#xD800;&#99999999999;", ReferenceContext::Text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#128512;", ReferenceContext::Text, "\xF0\x9F\x98\x80"},
      {"&unknown; & &; &#; &#x;", ReferenceContext::Text, "&unknown; & &; &#; &#x;"},
      {"AT&T", ReferenceContext::Text, "AT&T"},
      {"&amp", ReferenceContext::Text, "&"},
      {"&mdash no semicolon", ReferenceContext::Text, "&mdash no semicolon"},
      {"page.asp?a=1&amp;b=2", ReferenceContext::Attribute, "page.asp?a=1&b=2"},
      {"page.asp?a=1&copy=2", ReferenceContext::Attribute, "page.asp?a=1&copy=2"},
      {"page.asp?a=1&copy;=2", ReferenceContext::Attribute, "page.asp?a=1\xC2\xA9=2"},
      {"&", ReferenceContext::Text, "&"},
      {"", ReferenceContext::Text, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.text, c.context), c.decoded) << c.text;
}

}  // namespace
}  // namespace qvl
