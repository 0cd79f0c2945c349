// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/bounded.h"

#include <gtest/gtest.h>

#include "common/ascii.h"

namespace qvl {
namespace {

TEST(Bounded, CopyCutsAndTerminates) {
  char buffer[4];
  CopyBounded(buffer, "abcdef");
  EXPECT_STREQ(buffer, "abc");
  CopyBounded(buffer, "");
  EXPECT_STREQ(buffer, "");
}

TEST(Bounded, AppendLeavesOutWholePieces) {
  // size 6: at most 4 characters in all.
  char buffer[6] = "ab";
  EXPECT_TRUE(AppendBounded(buffer, "cd"));
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_FALSE(AppendBounded(buffer, "e"));
  EXPECT_STREQ(buffer, "abcd");
}

TEST(Ascii, ReadDecimalAsDialogsDo) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"42", 42}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"- 5", 0}};
  // Reading stops at the first non-digit, and a sign must touch its digits: "- 5" gives 0.
  for (const auto& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text;
  EXPECT_GT(ReadDecimal("99999999999999999999999"), 0) << "saturates instead of overflowing";
  EXPECT_EQ(CompareNoCase("HTTP://a", "http://A"), 0);
  // Plain byte order would put 'B' (66) before 'a' (97).
  EXPECT_LT(CompareNoCase("a", "B"), 0);
}

}  // namespace
}  // namespace qvl
