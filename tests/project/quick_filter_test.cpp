#include "project/quick_filter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qvl {
namespace {

TEST(QuickFilter, PresetsSetTheFilterFieldsOnly) {
  struct Case {
    int item;
    int levels;
    int sameDir;
    int others;  // audio .. other
  } cases[] = {{qfPageTextImages, 2, 0, 0}, {qfPageAll, 2, 0, 1},         {qfDirTextImages, 99, 1, 0},
               {qfDirAll, 99, 1, 1},        {qfSiteTextImages, 99, 0, 0}, {qfSiteAll, 99, 0, 1}};
  for (const auto& c : cases) {
    auto entry = NewEntryFromURL("http://h/");
    std::strcpy(entry->Include, "*.htm");
    std::strcpy(entry->Exclude, "*cgi*");
    std::strcpy(entry->User, "u");
    entry->External = 1;
    entry->Enabled = 0;
    ApplyQuickFilter(*entry, c.item);
    EXPECT_EQ(entry->QuickFilter, c.item);
    EXPECT_EQ(entry->MaxLevels, c.levels) << c.item;
    EXPECT_EQ(entry->SameDir, c.sameDir) << c.item;
    EXPECT_EQ(entry->External, 0) << c.item;
    EXPECT_STREQ(entry->Include, "");
    EXPECT_STREQ(entry->Exclude, "");
    EXPECT_EQ(entry->Images, 1);
    for (auto flag :
         {entry->Audio, entry->Video, entry->Java, entry->ActiveX, entry->Plugins, entry->Other}) {
      EXPECT_EQ(flag, c.others) << c.item;
    }
    EXPECT_STREQ(entry->URL, "http://h/");
    EXPECT_STREQ(entry->User, "u");
    EXPECT_EQ(entry->Enabled, 0);
  }
}

TEST(QuickFilter, CustomizeKeepsThePresetValues) {
  auto entry = NewEntry();
  ApplyQuickFilter(*entry, qfDirAll);
  ApplyQuickFilter(*entry, qfCustomize);
  EXPECT_EQ(entry->QuickFilter, qfCustomize);
  EXPECT_EQ(entry->MaxLevels, 99);
  EXPECT_EQ(entry->SameDir, 1);
  EXPECT_STREQ(QuickFilterName(qfSiteAll), "Site (All)");
}

}  // namespace
}  // namespace qvl
