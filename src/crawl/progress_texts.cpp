#include "crawl/progress_texts.h"

#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "net/format_elapsed.h"

namespace qvl {

std::string MiddleCut(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width < 5) return std::string(text.substr(0, width));
  const std::size_t kept = width - 3;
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
  row.changed = true;
}

ReceivingRate ComputeRate(int bytes, int milliseconds) {
  ReceivingRate rate;
  if (milliseconds <= 0 || bytes <= 0) return rate;
  const long long perSecond = static_cast<long long>(bytes) * 1000 / milliseconds;
  rate.bytes_per_second = static_cast<long>(perSecond);
  rate.kilobytes = rate.bytes_per_second / 1024;
  long rest = rate.bytes_per_second % 1024;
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
    case psResolving:
      std::snprintf(out, sizeof out, "Resolving %s", text);
      return true;
    case psConnecting:
      CopyBounded(out, "Connecting");
      return true;
    case psConnected:
      std::snprintf(out, sizeof out, "Connected to %s:%d", text, event.port);
      return true;
    case psReceiving: {
      const ReceivingRate rate = ComputeRate(event.received, event.elapsed);
      // Over a moment's bytes a rate says nothing, and "0 B/s" with bytes
      // in hand reads as wrong.
      if (event.elapsed < kRateShownFromMs || rate.bytes_per_second <= 0) {
        std::snprintf(out, sizeof out, "Received %d bytes", event.received);
      } else if (rate.bytes_per_second < 1000) {
        std::snprintf(out, sizeof out, "Received %d bytes (%ld B/s)", event.received, rate.bytes_per_second);
      } else {
        std::snprintf(out, sizeof out, "Received %d bytes (%ld.%d KB/s)", event.received, rate.kilobytes,
                      rate.digit);
      }
      return true;
    }
    case psSending:
      CopyBounded(out, "Sending request");
      return true;
    case psWaiting:
      CopyBounded(out, "Waiting for reply");
      return true;
    case psHostWait:
      if (event.wait_ms > 0) {
        std::snprintf(out, sizeof out, "Server busy: asking again in %d s", (event.wait_ms + 999) / 1000);
      } else {
        CopyBounded(out, "Waiting for a free connection to the host");
      }
      return true;
    default:
      return false;
  }
}

std::uint32_t RemainingMs(std::uint32_t elapsed_ms, int finished, int total_queued) {
  if (finished <= 0 || total_queued <= 0) return 0;
  const unsigned long long expected =
      static_cast<unsigned long long>(total_queued) * elapsed_ms / static_cast<unsigned>(finished);
  if (expected <= elapsed_ms) return 0;
  const unsigned long long rest = expected - elapsed_ms;
  return rest > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rest);
}

void FormatCounters(CounterTexts& out, const CounterValues& values) {
  char elapsed[kElapsedTextSize];
  FormatElapsed(elapsed, values.elapsed_ms);
  if (values.finished > 0) {
    char remaining[kElapsedTextSize];
    FormatElapsed(remaining, RemainingMs(values.elapsed_ms, values.finished, values.total_queued));
    std::snprintf(out.time_text, sizeof out.time_text, "Elapsed %s, remaining %s", elapsed, remaining);
  } else {
    std::snprintf(out.time_text, sizeof out.time_text, "Elapsed %s", elapsed);
  }
  if (values.total_queued > 0) {
    out.bar_maximum = values.total_queued;
    out.bar_position = values.finished;
  } else {
    out.bar_maximum = 100;
    out.bar_position = 100;
  }
  const int failed = values.finished - values.succeeded;
  if (values.email_on) {
    std::snprintf(out.count_text, sizeof out.count_text,
                  "%d of %d stored, %d of %d failed, %d e-mail addresses", values.succeeded,
                  values.total_queued, failed, values.total_queued, values.emails);
  } else {
    std::snprintf(out.count_text, sizeof out.count_text, "%d of %d stored, %d of %d failed", values.succeeded,
                  values.total_queued, failed, values.total_queued);
  }
}

}  // namespace qvl
