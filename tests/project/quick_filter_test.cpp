// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/quick_filter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qvl {
namespace {

TEST(QuickFilter, PresetsSetTheFilterFieldsOnly) {
  struct Case {
    TQuickFilter item;
    int levels;
    int sameDir;
    int others;  // audio .. other
  } cases[] = {{TQuickFilter::qfPageTextImages, 2, 0, 0},  {TQuickFilter::qfPageAll, 2, 0, 1},
               {TQuickFilter::qfDirTextImages, 99, 1, 0},  {TQuickFilter::qfDirAll, 99, 1, 1},
               {TQuickFilter::qfSiteTextImages, 99, 0, 0}, {TQuickFilter::qfSiteAll, 99, 0, 1}};
  for (const auto& c : cases) {
    auto entry = NewEntryFromURL("http://h/");
    std::strcpy(entry->Include, "*.htm");
    std::strcpy(entry->Exclude, "*cgi*");
    std::strcpy(entry->User, "u");
    // The presets must clear this again, while the User and Enabled values set here have to
    // survive.
    entry->External = 1;
    entry->Enabled = 0;
    ApplyQuickFilter(*entry, c.item);
    EXPECT_EQ(entry->QuickFilter, c.item);
    EXPECT_EQ(entry->MaxLevels, c.levels) << QuickFilterName(c.item);
    EXPECT_EQ(entry->SameDir, c.sameDir) << QuickFilterName(c.item);
    EXPECT_EQ(entry->External, 0) << QuickFilterName(c.item);
    EXPECT_STREQ(entry->Include, "");
    EXPECT_STREQ(entry->Exclude, "");
    EXPECT_EQ(entry->Images, 1);
    // One number covers all six types: qfPageAll expects 1 in each and qfPageTextImages 0, while
    // Images is 1 in both.
    for (auto flag :
         {entry->Audio, entry->Video, entry->Java, entry->ActiveX, entry->Plugins, entry->Other}) {
      EXPECT_EQ(flag, c.others) << QuickFilterName(c.item);
    }
    EXPECT_STREQ(entry->URL, "http://h/");
    EXPECT_STREQ(entry->User, "u");
    EXPECT_EQ(entry->Enabled, 0);
  }
}

TEST(QuickFilter, CustomizeKeepsThePresetValues) {
  auto entry = NewEntry();
  ApplyQuickFilter(*entry, TQuickFilter::qfDirAll);
  ApplyQuickFilter(*entry, TQuickFilter::qfCustomize);
  EXPECT_EQ(entry->QuickFilter, TQuickFilter::qfCustomize);
  EXPECT_EQ(entry->MaxLevels, 99);
  EXPECT_EQ(entry->SameDir, 1);
  EXPECT_STREQ(QuickFilterName(TQuickFilter::qfSiteAll), "Site (All)");
}

TEST(QuickFilter, AnUnknownStoredValueChangesNothing) {
  auto entry = NewEntry();
  ApplyQuickFilter(*entry, TQuickFilter::qfDirAll);
  const auto damaged = static_cast<TQuickFilter>(7);
  ApplyQuickFilter(*entry, damaged);
  // The rejected value is not stored either, and its name is an empty string, not a null pointer.
  EXPECT_EQ(entry->QuickFilter, TQuickFilter::qfDirAll);
  EXPECT_STREQ(QuickFilterName(damaged), "");
}

}  // namespace
}  // namespace qvl
