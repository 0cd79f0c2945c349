#include "pages/trim_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qvl {
namespace {

TEST(TrimText, FourModes) {
  struct Case {
    const char* text;
    TrimMode mode;
    const char* expected;
  } cases[] = {
      {" \t a b \r\n", tmLeading, "a b \r\n"},
      {" \t a b \r\n", tmTrailing, " \t a b"},
      {" \t a b \r\n", tmBoth, "a b"},
      {" \t a\vb\f \r\n", tmAll, "ab"},
      {" \t\n\v\f\r", tmLeading, ""},
      {" \t\n\v\f\r", tmTrailing, ""},
      {" \t\n\v\f\r", tmBoth, ""},
      {" \t\n\v\f\r", tmAll, ""},
      {"x", tmBoth, "x"},
      {"", tmBoth, ""},
      // Bytes above 127 are not white space.
      {"\xa0x\xa0", tmBoth, "\xa0x\xa0"},
  };
  for (const auto& c : cases) {
    char out[64];
    TrimText(out, c.text, c.mode);
    EXPECT_STREQ(out, c.expected) << "mode " << c.mode << " on \"" << c.text << "\"";

    char inPlace[64];
    std::snprintf(inPlace, sizeof inPlace, "%s", c.text);
    TrimText(inPlace, c.mode);
    EXPECT_STREQ(inPlace, c.expected) << "in place, mode " << c.mode;
  }
}

}  // namespace
}  // namespace qvl
