// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/spilled_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvl {
namespace {

std::string TextNumber(int i) {
  return "http://h/" + std::string(static_cast<std::size_t>(i % 300), 'x') + std::to_string(i);
}

// Enough text that reads in order cross the buffered pieces, mixed with
// look-ups out of order and replacements that land at the file's end.
TEST(SpilledTexts, GivesBackEveryTextInAndOutOfOrder) {
  SpilledTexts texts;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(texts.Add(TextNumber(i)), static_cast<std::uint32_t>(i));
    expected.push_back(TextNumber(i));
  }
  texts.Replace(10, "");
  expected[10].clear();
  texts.Replace(4000, "changed");
  expected[4000] = "changed";
  for (const int i : {4999, 0, 2500, 4000, 10, 1})
    EXPECT_EQ(texts.Get(static_cast<std::uint32_t>(i)), expected[static_cast<std::size_t>(i)]) << i;
  for (std::uint32_t i = 0; i < texts.Size(); ++i) ASSERT_EQ(texts.Get(i), expected[i]) << i;
  EXPECT_TRUE(texts.Equals(4000, "changed"));
  EXPECT_FALSE(texts.Equals(4000, "changes"));
  EXPECT_FALSE(texts.Equals(3, TextNumber(4)));
  texts.Clear();
  EXPECT_EQ(texts.Size(), 0u);
  EXPECT_EQ(texts.Get(texts.Add("again")), "again");
}

}  // namespace
}  // namespace qvl
