// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/trim_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qvl {
namespace {

// TrimMode::All removes inner white space too, so "a\vb" becomes "ab", while Both keeps the blank
// in "a b".
TEST(TrimText, FourModes) {
  struct Case {
    const char* text;
    TrimMode mode;
    const char* expected;
  } cases[] = {
      {" \t a b \r\n", TrimMode::Leading, "a b \r\n"},
      {" \t a b \r\n", TrimMode::Trailing, " \t a b"},
      {" \t a b \r\n", TrimMode::Both, "a b"},
      {" \t a\vb\f \r\n", TrimMode::All, "ab"},
      {" \t\n\v\f\r", TrimMode::Leading, ""},
      {" \t\n\v\f\r", TrimMode::Trailing, ""},
      {" \t\n\v\f\r", TrimMode::Both, ""},
      {" \t\n\v\f\r", TrimMode::All, ""},
      {"x", TrimMode::Both, "x"},
      {"", TrimMode::Both, ""},
      // Bytes above 127 are not white space.
      {"\xa0x\xa0", TrimMode::Both, "\xa0x\xa0"},
  };
  for (const auto& c : cases) {
    char out[64];
    TrimText(out, c.text, c.mode);
    EXPECT_STREQ(out, c.expected) << "mode " << static_cast<int>(c.mode) << " on \"" << c.text << "\"";

    char inPlace[64];
    // The in-place form changes its argument, and a string literal must not be written to, so it
    // gets a copy.
    std::snprintf(inPlace, sizeof inPlace, "%s", c.text);
    TrimText(inPlace, c.mode);
    EXPECT_STREQ(inPlace, c.expected) << "in place, mode " << static_cast<int>(c.mode);
  }
}

}  // namespace
}  // namespace qvl
