// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the download progress display: connection rows, the status
// of a transfer, the time and count labels and the progress bar.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/progress_event.h"

namespace qvl {

// The text behind one row of the connection list, written by its slot and
// copied to the display only when changed.
struct ConnectionRow {
  static constexpr std::size_t kTextSize = 200;
  char location[kTextSize] = "";
  char status[kTextSize] = "";
  bool changed = false;
};

// Addresses longer than this are cut in the middle (MiddleCut).
constexpr std::size_t kLocationShown = 35;
void ShortenLocation(char (&out)[ConnectionRow::kTextSize], const char* location);
// text cut in the middle to at most width characters ("..." marks the cut).
std::string MiddleCut(std::string_view text, std::size_t width);
// A receiving row shows its rate once this much time has passed.
constexpr int kRateShownFromMs = 500;

// A null or empty location keeps the row's location; the status is always
// replaced and the row marked changed.
void SetRow(ConnectionRow& row, const char* location, const char* status);

// Status texts the page pipeline writes itself.
inline constexpr const char kStatusInitial[] = "Waiting";
inline constexpr const char kStatusParsing[] = "Parsing";
inline constexpr const char kStatusFinished[] = "Done";
inline constexpr const char kStatusFresh[] = "Up to date";
// A transfer held back by the per-host limit (a display may group these).
inline constexpr const char kStatusHostWait[] = "Waiting for a free connection to the host";

// The receiving rate as the display shows it: below 1000 bytes per second
// the rate itself, from 1000 on whole kilobytes and one more digit.
struct ReceivingRate {
  long bytesPerSecond = 0;
  long kilobytes = 0;
  int digit = 0;
};
ReceivingRate ComputeRate(std::int64_t bytes, int milliseconds);

// The status text of a progress event into out; false (out untouched) for a
// status the display does not show.
[[nodiscard]] bool ProgressStatusText(char (&out)[ConnectionRow::kTextSize], const ProgressEvent& event);

// The crawl's counters as the display needs them.
struct CounterValues {
  std::uint32_t elapsedMs = 0;
  int finished = 0;
  int succeeded = 0;
  int cancelled = 0;
  int totalQueued = 0;
  bool emailOn = false;
  int emails = 0;

  // Whether the texts made of the two differ: the times are shown in whole
  // seconds.
  [[nodiscard]] bool ShowsAsSame(const CounterValues& other) const {
    return elapsedMs / 1000 == other.elapsedMs / 1000 && finished == other.finished &&
           succeeded == other.succeeded && cancelled == other.cancelled && totalQueued == other.totalQueued &&
           emailOn == other.emailOn && emails == other.emails;
  }
};

constexpr std::size_t kCounterTextSize = 200;
struct CounterTexts {
  char timeText[kCounterTextSize] = "";
  char countText[kCounterTextSize] = "";
  int barMaximum = 100;
  int barPosition = 100;
};

// (total x elapsed / finished) - elapsed, without overflow; 0 before anything
// finished or when the estimate is already behind.
std::uint32_t RemainingMs(std::uint32_t elapsedMs, int finished, int totalQueued);
void FormatCounters(CounterTexts& out, const CounterValues& values);

}  // namespace qvl
