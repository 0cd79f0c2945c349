#include "pages/character_references.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

TEST(DecodeCharacterReferences, DecodesWhatALinkCanHoldAndLeavesTheRest) {
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"a.cgi?x=1&amp;y=2&lt;&gt;&quot;&apos;", "a.cgi?x=1&y=2<>\"'"},
      {"&#38;&#x26;&#X26;", "&&&"},
      {"caf&#233;&#xe9;", "caf\xC3\xA9\xC3\xA9"},
      {"&#x20AC;&#x1F600;", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a&nbsp;b",
       "a\xC2\xA0"
       "b"},
      // Browsers take a numeric reference without its ";".
      {"&#38x", "&x"},
      // Left as written: unknown names, a missing ";" after a name, numbers
      // that name no character, and a lone "&".
      {"&copy; &amp &AMP; &#; &#x; &#0; &#xD800; &#x110000; &#999999999; a & b",
       "&copy; &amp &AMP; &#; &#x; &#0; &#xD800; &#x110000; &#999999999; a & b"},
      {"&amp;amp;", "&amp;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    DecodeCharacterReferences(text.data());
    EXPECT_EQ(std::string(text.c_str()), c.decoded) << c.text;
  }
}

}  // namespace
}  // namespace qvl
