// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace qvl {
namespace {

// The numbers of header fields (Content-Length, Content-Range): every value
// up to the largest 63-bit one, nothing else.
TEST(Ascii, ReadDigitsTakesDigitsOnlyWithin63Bits) {
  struct Case {
    std::string_view text;
    bool read;
    std::int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"+1", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1a", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t value = -5;
    EXPECT_EQ(ReadDigits(c.text, value), c.read) << c.text;
    EXPECT_EQ(value, c.read ? c.value : -5) << c.text << ": a refusal leaves the value alone";
  }
}

TEST(Ascii, TrimmingBlanksKeepsOtherWhiteSpace) {
  EXPECT_EQ(TrimmedBlanks(" \t bytes 0-1/2\t "), "bytes 0-1/2");
  EXPECT_EQ(TrimmedBlanks("\r\nx\n"), "\r\nx\n");
  EXPECT_EQ(TrimmedBlanks(" \t "), "");
  EXPECT_EQ(TrimmedWhite("\r\n\v\f x \t\r\n"), "x");
  EXPECT_EQ(TrimmedWhite(" a b "), "a b");
  EXPECT_EQ(TrimmedWhite(""), "");
}

}  // namespace
}  // namespace qvl
