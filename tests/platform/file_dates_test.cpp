// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_dates.h"

#include <gtest/gtest.h>
#include <time.h>

#include "platform/disk_space.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ScopedEnv;
using testing_support::ScratchDir;

// tz_ is initialised before the constructor body runs, so tzset there already sees the new TZ
// value.
class LocalZone : public ::testing::Test {
 protected:
  // A zone with daylight saving, so local time differs from UTC.
  LocalZone() : tz_("TZ", "Europe/Berlin") { tzset(); }
  ~LocalZone() override { tzset(); }
  ScopedEnv tz_;
};

TEST_F(LocalZone, FileDateRoundTripsInLocalTime) {
  ScratchDir scratch;
  std::string file = scratch.Write("page.htm", "x");
  const DateStamp dates[] = {
      {.day = 14, .month = 7, .year = 2024, .hour = 23, .minute = 30, .second = 5},  // summer time
      {.day = 1, .month = 1, .year = 1999, .hour = 0, .minute = 0, .second = 0},     // winter time
      {.day = 1, .month = 2, .year = 2038, .hour = 12, .minute = 0, .second = 59},   // past 32-bit seconds
  };
  for (const DateStamp& when : dates) {
    ASSERT_TRUE(SetFileDate(file.c_str(), when));
    DateStamp back;
    ASSERT_TRUE(GetFileDate(file.c_str(), &back));
    EXPECT_EQ(back, when) << when.year;
  }
}

TEST_F(LocalZone, ConversionsUseTheLocalZone) {
  DateStamp when;
  ASSERT_TRUE(ToDateStamp(0, &when));
  // Second 0 is midnight UTC, which is 01:00 in Berlin in winter.
  EXPECT_EQ(when, (DateStamp{.day = 1, .month = 1, .year = 1970, .hour = 1, .minute = 0, .second = 0}));
  std::time_t seconds = 0;
  // mktime's -1, yet valid
  ASSERT_TRUE(
      ToTimeT({.day = 31, .month = 12, .year = 1969, .hour = 23, .minute = 59, .second = 59}, &seconds));
  // 23:59:59 in Berlin is 22:59:59 UTC, one hour and one second before the epoch: -3600 - 1.
  EXPECT_EQ(seconds, -3601);
  // 00:59:59 local time is one second before the epoch. Success therefore has to come from the
  // return value, not from the number.
  ASSERT_TRUE(ToTimeT({.day = 1, .month = 1, .year = 1970, .hour = 0, .minute = 59, .second = 59}, &seconds));
  EXPECT_EQ(seconds, -1);
}

TEST(FileDates, MissingFilesAreReported) {
  ScratchDir scratch;
  std::string missing = scratch / "missing";
  DateStamp when;
  EXPECT_FALSE(GetFileDate(missing.c_str(), &when));
  EXPECT_FALSE(SetFileDate(missing.c_str(), DateNow()));
  EXPECT_FALSE(FileExists(missing.c_str()));
  EXPECT_FALSE(FileExists(""));
  // A directory counts as existing too.
  EXPECT_TRUE(FileExists(scratch.Path().c_str()));
}

TEST(DiskSpace, ReadsTheFileSystemOfAPath) {
  ScratchDir scratch;
  std::uint64_t bytes = 0;
  ASSERT_TRUE(FreeDiskBytes(scratch.Path().c_str(), &bytes));
  EXPECT_GT(bytes, 0u);
  // A missing path is an error, even though its parent lies on a readable file system.
  EXPECT_FALSE(FreeDiskBytes((scratch / "missing").c_str(), &bytes));
}

}  // namespace
}  // namespace qvl
