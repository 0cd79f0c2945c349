// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/should_fetch.h"

#include <gtest/gtest.h>

#include "platform/file_dates.h"
#include "temp_tree.h"

namespace qvl {
namespace {

using testing_support::TempTree;
using testing_support::WriteFileText;

DateStamp At(int year, int month, int day, int hour, int minute) {
  DateStamp d;
  d.year = static_cast<std::int16_t>(year);
  d.month = static_cast<std::uint8_t>(month);
  d.day = static_cast<std::uint8_t>(day);
  d.hour = static_cast<std::uint8_t>(hour);
  d.minute = static_cast<std::uint8_t>(minute);
  return d;
}

TEST(ShouldFetch, CalendarDaysAgainstDaysUpdate) {
  TempTree tree;
  const std::string file = tree / "page.htm";
  WriteFileText(file, "<p>x</p>");
  // 2024 is a leap year: from 21 February it is 8 days to the 29th and 1 more to 1 March, 9 in
  // all, one short of the 10 that make a file due.
  const DateStamp now = At(2024, 3, 1, 0, 5);
  struct Case {
    DateStamp fileDate;
    int daysUpdate;
    bool fetch;
  } cases[] = {
      {At(2024, 3, 1, 0, 1), 0, true},      // 0 fetches everything
      {At(2024, 3, 1, 0, 1), 1, false},     // stored today
      {At(2024, 2, 29, 23, 59), 1, true},   // yesterday, minutes ago: the time of day plays no part
      {At(2024, 2, 21, 12, 0), 10, false},  // 9 days
      {At(2024, 2, 20, 12, 0), 10, true},   // 10 days
      {At(2025, 1, 1, 0, 0), 10, false},    // in the future: never due
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFileDate(file.c_str(), c.fileDate));
    // Receives the file's date. The rebuild call below passes null instead, as the caller may not
    // want it.
    DateStamp read;
    EXPECT_EQ(ShouldFetch(LookAtStoredFile(file.c_str()), file.c_str(), false, c.daysUpdate, now, &read),
              c.fetch)
        << int(c.fileDate.month) << "/" << int(c.fileDate.day) << " days " << c.daysUpdate;
    EXPECT_EQ(read.day, c.fileDate.day);
    EXPECT_TRUE(ShouldFetch(LookAtStoredFile(file.c_str()), file.c_str(), true, c.daysUpdate, now, nullptr))
        << "a rebuild always fetches";
  }
}

TEST(ShouldFetch, MissingOrEmptyFilesAreFetched) {
  TempTree tree;
  const DateStamp now = At(2024, 3, 1, 12, 0);
  EXPECT_TRUE(ShouldFetch(LookAtStoredFile((tree / "missing.htm").c_str()), (tree / "missing.htm").c_str(),
                          false, 100, now, nullptr));
  const std::string empty = tree / "empty.htm";
  WriteFileText(empty, "");
  // Dated now with 100 days allowed, so being empty is the one reason left to fetch it.
  ASSERT_TRUE(SetFileDate(empty.c_str(), now));
  EXPECT_TRUE(ShouldFetch(LookAtStoredFile(empty.c_str()), empty.c_str(), false, 100, now, nullptr));
  // A directory where the file should be is not a stored copy either.
  EXPECT_TRUE(
      ShouldFetch(LookAtStoredFile(tree.Path().c_str()), tree.Path().c_str(), false, 100, now, nullptr));
}

}  // namespace
}  // namespace qvl
