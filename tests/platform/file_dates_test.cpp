#include "platform/file_dates.h"

#include <gtest/gtest.h>
#include <time.h>

#include "platform/disk_space.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;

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
  const LocalDateTime dates[] = {
      {2024, 7, 14, 23, 30, 5},  // summer time
      {1999, 1, 1, 0, 0, 0},     // winter time
      {2038, 2, 1, 12, 0, 59},   // past 32-bit seconds
  };
  for (const LocalDateTime& when : dates) {
    ASSERT_TRUE(SetFileDate(file.c_str(), when));
    LocalDateTime back;
    ASSERT_TRUE(GetFileDate(file.c_str(), &back));
    EXPECT_EQ(back, when) << when.year;
  }
}

TEST_F(LocalZone, ConversionsUseTheLocalZone) {
  LocalDateTime when;
  ASSERT_TRUE(ToLocalDateTime(0, &when));
  EXPECT_EQ(when, (LocalDateTime{1970, 1, 1, 1, 0, 0}));
  std::time_t seconds = 0;
  ASSERT_TRUE(ToTimeT({1969, 12, 31, 23, 59, 59}, &seconds));  // mktime's -1, yet valid
  EXPECT_EQ(seconds, -3601);
  ASSERT_TRUE(ToTimeT({1970, 1, 1, 0, 59, 59}, &seconds));
  EXPECT_EQ(seconds, -1);
}

TEST(FileDates, MissingFilesAreReported) {
  ScratchDir scratch;
  std::string missing = scratch / "missing";
  LocalDateTime when;
  EXPECT_FALSE(GetFileDate(missing.c_str(), &when));
  EXPECT_FALSE(SetFileDate(missing.c_str(), Now()));
  EXPECT_FALSE(FileExists(missing.c_str()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(FileExists(scratch.Path().c_str()));
}

TEST(DiskSpace, ReadsTheFileSystemOfAPath) {
  ScratchDir scratch;
  std::uint64_t bytes = 0;
  ASSERT_TRUE(FreeDiskBytes(scratch.Path().c_str(), &bytes));
  EXPECT_GT(bytes, 0u);
  EXPECT_FALSE(FreeDiskBytes((scratch / "missing").c_str(), &bytes));
}

}  // namespace
}  // namespace qvl
