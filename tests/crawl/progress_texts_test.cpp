// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/progress_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

TEST(ProgressTexts, LocationIsShortenedAroundTheMiddle) {
  const std::string exact(35, 'a');
  const std::string longer = "0123456789abcdefXXXXghijklmnopqrstuvwxyz";  // 40
  char out[ConnectionRow::kTextSize];
  ShortenLocation(out, exact.c_str());
  EXPECT_EQ(out, exact);
  ShortenLocation(out, (exact + "b").c_str());
  EXPECT_EQ(std::string(out), std::string(16, 'a') + "..." + std::string(15, 'a') + "b");
  // The limit is 35 characters: a longer address keeps its first 16 and last 16 around three dots.
  // Of these 40, the eight from XXXX to j are dropped.
  ShortenLocation(out, longer.c_str());
  EXPECT_STREQ(out, "0123456789abcdef...klmnopqrstuvwxyz");
}

TEST(ProgressTexts, SetRowKeepsLocationWhenNoneGiven) {
  ConnectionRow row;
  SetRow(row, "http://h/a.htm", "one");
  row.changed = false;
  SetRow(row, nullptr, "two");
  EXPECT_STREQ(row.location, "http://h/a.htm");
  EXPECT_STREQ(row.status, "two");
  EXPECT_TRUE(row.changed);
  // An empty location counts as none given, just like null, so the row keeps its address.
  SetRow(row, "", "three");
  EXPECT_STREQ(row.location, "http://h/a.htm");
}

// Bytes per second is bytes x 1000 / ms, and kilobytes is that divided by 1024. The digit is the
// leading decimal digit of what is left over: 1100 leaves 76, hence 7.
TEST(ProgressTexts, RateHasWholeKilobytesAndOneDigit) {
  struct Case {
    int bytes, ms;
    long perSecond, kilobytes;
    int digit;
  } cases[] = {
      {1536, 1000, 1536, 1, 5},  // remainder 512
      {1100, 1000, 1100, 1, 7},  // remainder 76
      {2030, 1000, 2030, 1, 1},  // remainder 1006: divided by 1000
      {1034, 1000, 1034, 1, 1},  // remainder 10
      {1030, 1000, 1030, 1, 6},  // remainder 6 stays
      {768, 500, 1536, 1, 5},
  };
  for (const auto& c : cases) {
    const ReceivingRate rate = ComputeRate(c.bytes, c.ms);
    EXPECT_EQ(rate.bytesPerSecond, c.perSecond) << c.bytes << "/" << c.ms;
    EXPECT_EQ(rate.kilobytes, c.kilobytes) << c.bytes;
    EXPECT_EQ(rate.digit, c.digit) << c.bytes;
  }
  // No time elapsed gives a rate of 0 instead of a division by zero.
  EXPECT_EQ(ComputeRate(5000, 0).bytesPerSecond, 0);
  // bytes x 1000 does not fit in 32 bits.
  EXPECT_EQ(ComputeRate(2000000000, 1).bytesPerSecond, 2000000000000L);
}

TEST(ProgressTexts, StatusTextPerProgressStatus) {
  ProgressEvent event;
  char out[ConnectionRow::kTextSize] = "untouched";
  event.status = ProgressStatus::psNone;
  EXPECT_FALSE(ProgressStatusText(out, event));
  event.status = static_cast<ProgressStatus>(4);
  EXPECT_FALSE(ProgressStatusText(out, event));
  EXPECT_STREQ(out, "untouched");

  event.status = ProgressStatus::psResolving;
  event.text = "www.example.test";
  ASSERT_TRUE(ProgressStatusText(out, event));
  EXPECT_NE(std::string(out).find("www.example.test"), std::string::npos);

  event.status = ProgressStatus::psConnected;
  event.text = "127.0.0.1";
  event.port = 8080;
  ASSERT_TRUE(ProgressStatusText(out, event));
  EXPECT_NE(std::string(out).find("127.0.0.1:8080"), std::string::npos);

  event.status = ProgressStatus::psReceiving;
  event.received = 1536;
  event.elapsed = 1000;
  ASSERT_TRUE(ProgressStatusText(out, event));
  EXPECT_NE(std::string(out).find("1.5 KB/s"), std::string::npos) << out;
  event.received = 500;
  ASSERT_TRUE(ProgressStatusText(out, event));
  EXPECT_NE(std::string(out).find("500 B/s"), std::string::npos) << out;

  // A busy server's wait, rounded up to whole seconds; a host at its limit.
  event.status = ProgressStatus::psHostWait;
  event.waitMs = 29001;
  ASSERT_TRUE(ProgressStatusText(out, event));
  EXPECT_NE(std::string(out).find("30 s"), std::string::npos) << out;
  event.waitMs = 0;
  ASSERT_TRUE(ProgressStatusText(out, event));
  EXPECT_NE(std::string(out).find("free connection"), std::string::npos) << out;

  for (ProgressStatus status :
       {ProgressStatus::psConnecting, ProgressStatus::psSending, ProgressStatus::psWaiting}) {
    out[0] = '\0';
    event.status = status;
    EXPECT_TRUE(ProgressStatusText(out, event));
    EXPECT_NE(out[0], '\0');
  }
}

TEST(ProgressTexts, CountersBeforeAndDuringTheCrawl) {
  CounterTexts texts;
  CounterValues values;
  FormatCounters(texts, values);
  EXPECT_EQ(texts.barMaximum, 100);
  EXPECT_EQ(texts.barPosition, 100);
  EXPECT_EQ(std::string(texts.timeText).find("remaining"), std::string::npos);

  values.elapsedMs = 10000;
  values.finished = 4;
  values.succeeded = 3;
  values.totalQueued = 10;
  FormatCounters(texts, values);
  EXPECT_EQ(texts.barMaximum, 10);
  EXPECT_EQ(texts.barPosition, 4);
  EXPECT_NE(std::string(texts.timeText).find("00:00:10"), std::string::npos);
  EXPECT_NE(std::string(texts.timeText).find("00:00:15"), std::string::npos) << texts.timeText;
  EXPECT_STREQ(texts.countText, "3 of 10 stored, 1 of 10 failed");

  values.emailOn = true;
  values.emails = 7;
  FormatCounters(texts, values);
  EXPECT_NE(std::string(texts.countText).find("7 e-mail addresses"), std::string::npos);
  values.emails = 1;
  FormatCounters(texts, values);
  EXPECT_STREQ(texts.countText, "3 of 10 stored, 1 of 10 failed, 1 e-mail address");
}

TEST(ProgressTexts, RemainingTimeDoesNotOverflow) {
  // 4000000000 x 16379 / 1 is far past 32 bits, and the result stops at the largest value instead
  // of wrapping.
  EXPECT_EQ(RemainingMs(4000000000u, 1, 16380), 0xFFFFFFFFu);
  EXPECT_EQ(RemainingMs(1000, 0, 5), 0u);
  EXPECT_EQ(RemainingMs(1000, 10, 5), 0u);  // more finished than queued counted
  EXPECT_EQ(RemainingMs(3000000000u, 2, 3), 1500000000u);
}

}  // namespace
}  // namespace qvl
