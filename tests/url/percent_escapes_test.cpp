// SPDX-License-Identifier: GPL-3.0-or-later
#include "url/percent_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

TEST(DecodePercentEscapes, DecodesEachEscapeOnce) {
  // One pass only: "%2520" stops at "%20", and "%00" turns into "_", so it cannot end the string
  // early.
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"caf%C3%A9.htm", "caf\xC3\xA9.htm"},
      {"%7euser%2F%3f", "~user/?"},
      {"%2520", "%20"},
      {"100% %zz %4 %", "100% %zz %4 %"},
      {"a%00b", "a_b"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    DecodePercentEscapes(text.data());
    // text.size() still holds the old length, so the result is read up to its new terminator.
    EXPECT_EQ(std::string(text.c_str()), c.decoded) << c.text;
  }
}

// What a browser decodes again into the same text, with nothing that would
// end an attribute or change the link's meaning.
TEST(AppendEncodedLink, EncodesWhatALinkCannotCarryPlain) {
  struct Case {
    const char* text;
    LinkPart part;
    const char* encoded;
  } cases[] = {
      {"d/caf\xC3\xA9 x.htm", LinkPart::Path, "d/caf%C3%A9%20x.htm"},
      {"a%b#c?d:e.htm", LinkPart::Path, "a%25b%23c%3Fd%3Ae.htm"},
      {"q\"'&<>\\`", LinkPart::Path, "q%22%27%26%3C%3E%5C%60"},
      {"-._~!$()*+,;=@", LinkPart::Path, "-._~!$()*+,;=@"},
      {"sec%C3%A9/a?b:c d", LinkPart::Fragment, "sec%C3%A9/a?b:c%20d"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendEncodedLink(out, c.text, c.part);
    EXPECT_EQ(out, c.encoded) << c.text;
  }
}

}  // namespace
}  // namespace qvl
