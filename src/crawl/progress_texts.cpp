// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/progress_texts.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "common/count_noun.h"
#include "net/format_elapsed.h"

namespace qvl {

std::string MiddleCut(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  // Under 5 there is no room for the dots with a character on either side, so the text is simply
  // cut at its end.
  if (width < 5) return std::string(text.substr(0, width));
  const std::size_t kept = width - 3;
  // An odd character goes to the front: width 10 keeps 7 characters, 4 before the dots and 3
  // after, which makes exactly 10.
  const std::size_t head = (kept + 1) / 2;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - (kept - head)));
}

void ShortenLocation(char (&out)[ConnectionRow::kTextSize], const char* location) {
  CopyBounded(out, MiddleCut(location, kLocationShown).c_str());
}

void SetRow(ConnectionRow& row, const char* location, const char* status) {
  // The row keeps the whole address (as far as it fits); each display cuts
  // it to the room it has.
  if (location != nullptr && location[0] != '\0') CopyBounded(row.location, location);
  CopyBounded(row.status, status != nullptr ? status : "");
  // Set even when both texts equal the old ones; no comparison is made here.
  row.changed = true;
}

ReceivingRate ComputeRate(std::int64_t bytes, int milliseconds) {
  ReceivingRate rate;
  if (milliseconds <= 0 || bytes <= 0) return rate;
  // Over 9 EB a second would overflow; no file is that large.
  const long long perSecond = bytes / milliseconds * 1000 + bytes % milliseconds * 1000 / milliseconds;
  rate.bytesPerSecond = static_cast<long>(perSecond);
  rate.kilobytes = rate.bytesPerSecond / 1024;
  long rest = rate.bytesPerSecond % 1024;
  // The leading decimal digit of the remainder.
  if (rest >= 1000) {
    rest /= 1000;
  } else if (rest >= 100) {
    rest /= 100;
  } else if (rest >= 10) {
    rest /= 10;
  }
  rate.digit = static_cast<int>(rest);
  return rate;
}

bool ProgressStatusText(char (&out)[ConnectionRow::kTextSize], const ProgressEvent& event) {
  const char* text = event.text != nullptr ? event.text : "";
  switch (event.status) {
    case ProgressStatus::psResolving:
      std::snprintf(out, sizeof out, "Resolving %s", text);
      return true;
    case ProgressStatus::psConnecting:
      CopyBounded(out, "Connecting");
      return true;
    case ProgressStatus::psConnected:
      std::snprintf(out, sizeof out, "Connected to %s:%d", text, event.port);
      return true;
    case ProgressStatus::psReceiving: {
      const ReceivingRate rate = ComputeRate(event.received, event.elapsed);
      // Over a moment's bytes a rate says nothing, and "0 B/s" with bytes
      // in hand reads as wrong.
      if (event.elapsed < kRateShownFromMs || rate.bytesPerSecond <= 0) {
        std::snprintf(out, sizeof out, "Received %lld bytes", static_cast<long long>(event.received));
      } else if (rate.bytesPerSecond < 1000) {
        std::snprintf(out, sizeof out, "Received %lld bytes (%ld B/s)",
                      static_cast<long long>(event.received), rate.bytesPerSecond);
      } else {
        std::snprintf(out, sizeof out, "Received %lld bytes (%ld.%d KB/s)",
                      static_cast<long long>(event.received), rate.kilobytes, rate.digit);
      }
      return true;
    }
    case ProgressStatus::psSending:
      CopyBounded(out, "Sending request");
      return true;
    case ProgressStatus::psWaiting:
      CopyBounded(out, "Waiting for reply");
      return true;
    case ProgressStatus::psHostWait:
      if (event.waitMs > 0) {
        std::snprintf(out, sizeof out, "Server busy: asking again in %d s", (event.waitMs + 999) / 1000);
      } else {
        CopyBounded(out, kStatusHostWait);
      }
      return true;
    default:
      return false;
  }
}

std::uint32_t RemainingMs(std::uint32_t elapsedMs, int finished, int totalQueued) {
  if (finished <= 0 || totalQueued <= 0) return 0;
  // The product is formed in 64 bits, which hold the largest int times the largest 32-bit time.
  // With 10 of 40 finished after 10000 ms, 40000 ms are expected and 30000 remain.
  const unsigned long long expected =
      static_cast<unsigned long long>(totalQueued) * elapsedMs / static_cast<unsigned>(finished);
  // The subtraction below is unsigned and would wrap to a huge time if the estimate were smaller
  // than the elapsed time.
  if (expected <= elapsedMs) return 0;
  const unsigned long long rest = expected - elapsedMs;
  return rest > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rest);
}

namespace {
// Each pass shows the counters: their texts are put together by hand, which
// costs a fraction of formatting them.
void AppendCount(char (&out)[kCounterTextSize], int value) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits - 1, value);
  *(error == std::errc() ? end : digits) = '\0';
  // Dropped: the texts have room for the longest counts.
  (void)AppendBounded(out, digits);
}
}  // namespace

void FormatCounters(CounterTexts& out, const CounterValues& values) {
  char elapsed[kElapsedTextSize];
  FormatElapsed(elapsed, values.elapsedMs);
  CopyBounded(out.timeText, "Elapsed ");
  // Dropped: the texts have room for the longest counts.
  (void)AppendBounded(out.timeText, elapsed);
  if (values.finished > 0) {
    char remaining[kElapsedTextSize];
    FormatElapsed(remaining, RemainingMs(values.elapsedMs, values.finished, values.totalQueued));
    (void)AppendBounded(out.timeText, ", remaining ");
    (void)AppendBounded(out.timeText, remaining);
  }
  if (values.totalQueued > 0) {
    out.barMaximum = values.totalQueued;
    out.barPosition = values.finished;
  } else {
    out.barMaximum = 100;
    out.barPosition = 100;
  }
  const int failed = values.finished - values.succeeded - values.cancelled;
  out.countText[0] = '\0';
  AppendCount(out.countText, values.succeeded);
  (void)AppendBounded(out.countText, " of ");
  AppendCount(out.countText, values.totalQueued);
  (void)AppendBounded(out.countText, " stored, ");
  AppendCount(out.countText, failed);
  (void)AppendBounded(out.countText, " of ");
  AppendCount(out.countText, values.totalQueued);
  (void)AppendBounded(out.countText, " failed");
  if (values.cancelled > 0) {
    (void)AppendBounded(out.countText, ", ");
    AppendCount(out.countText, values.cancelled);
    (void)AppendBounded(out.countText, " cancelled");
  }
  if (values.emailOn) {
    (void)AppendBounded(out.countText, ", ");
    AppendCount(out.countText, values.emails);
    (void)AppendBounded(out.countText, CountNoun(values.emails, " e-mail address", " e-mail addresses"));
  }
}

}  // namespace qvl
