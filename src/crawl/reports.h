// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files every crawl leaves beside the project in the base directory:
// the index page, the e-mail list and the log, and the summary texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/io_result.h"
#include "pages/email_collector.h"

namespace qvl {

// One line of the index page: where it links (relative to the base
// directory) and what it shows.
struct IndexLine {
  std::string link;
  std::string text;
};

// Writes the index page, replacing an older one; failed, and why, when it
// cannot be created. Links and texts are escaped.
IoResult WriteIndexPage(const char* path, const std::vector<IndexLine>& lines);

// Every collected address followed by a line break, in byte order.
IoResult WriteEmailList(const char* path, const EmailCollector& collector);

// The crawl's log: one line per failed address, then the summary. A log
// that cannot be created is simply not written.
class CrawlLog {
 public:
  // Replaces any earlier log; failed, and why, when it cannot be created.
  IoResult Open(const char* path);
  [[nodiscard]] bool IsOpen() const { return file_ != nullptr; }
  // reason may be empty.
  void Failed(const char* address, const char* reason);
  // An address whose transfer a cancel cut short: once, and no failure.
  void Cancelled(const char* address);
  // A line about the crawl as a whole, such as a security warning.
  void Warning(const std::string& text);
  // An empty line, the summary line, and the log is closed. Failed, with
  // the first error, when any line of it could not be written (or there is
  // no log).
  IoResult Finish(std::uint32_t elapsedMs, int succeeded, int finished, int emails);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  int error_ = 0;  // the first write error, kept for Finish
};

// The message shown at the end of a crawl.
constexpr std::size_t kMessageSize = 4000;
void FormatSummary(char (&out)[kMessageSize], std::uint32_t elapsedMs, int succeeded, int finished,
                   bool emailOn, int emails);

}  // namespace qvl
