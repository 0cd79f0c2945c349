// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/count_noun.h"
#include "net/format_elapsed.h"
#include "pages/html_escape.h"
#include "platform/atomic_file.h"
#include "platform/confined_path.h"

namespace qvl {

namespace {

constexpr const char kIndexHeader[] =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>Project index</title>\n</head>\n<body>\n<h1>Project index</h1>\n<ul>\n";
constexpr const char kIndexFooter[] = "</ul>\n</body>\n</html>\n";

}  // namespace

IoResult WriteIndexPage(const char* path, const std::vector<IndexLine>& lines) {
  std::string page = kIndexHeader;
  for (const IndexLine& line : lines) {
    page += "<li><a href=\"";
    AppendHtmlEscaped(page, line.link.c_str());
    page += "\">";
    AppendHtmlEscaped(page, line.text.c_str());
    page += "</a></li>\n";
  }
  page += kIndexFooter;
  return WriteFileAtomically(path, page);
}

IoResult WriteEmailList(const char* path, const EmailCollector& collector) {
  return collector.addresses.WriteLines(path);
}

IoResult CrawlLog::Open(const char* path) {
  error_ = 0;
  file_.reset();
  // A link planted at the log's name is replaced, never written through.
  const int fd = OpenReplacingLink(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return IoResult::LastError();
  file_.reset(::fdopen(fd, "w"));
  if (file_) return IoResult{};
  const IoResult failed = IoResult::LastError();
  (void)::close(fd);  // nothing was written through it
  return failed;
}

void CrawlLog::Failed(const char* address, const char* reason) {
  if (!file_) return;
  const bool written = reason != nullptr && reason[0] != '\0'
                           ? std::fprintf(file_.get(), "Failed: %s (%s)\n", address, reason) >= 0
                           : std::fprintf(file_.get(), "Failed: %s\n", address) >= 0;
  // Only the first error is kept, as later ones are often its consequences; EIO stands in when
  // errno names no cause, since 0 would mean success.
  if (!written && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void CrawlLog::Cancelled(const char* address) {
  if (file_ && std::fprintf(file_.get(), "Cancelled: %s\n", address) < 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
}

void CrawlLog::Warning(const std::string& text) {
  if (file_ && std::fprintf(file_.get(), "Warning: %s\n", text.c_str()) < 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
}

IoResult CrawlLog::Finish(std::uint32_t elapsedMs, int succeeded, int finished, int emails) {
  if (!file_) return IoResult::Failed(0);
  char elapsed[kElapsedTextSize];
  FormatElapsed(elapsed, elapsedMs);
  bool written = std::fprintf(file_.get(), "\n") >= 0;
  written = std::fprintf(file_.get(), "Elapsed %s, %d of %d %s stored, %d %s collected\n", elapsed, succeeded,
                         finished, CountNoun(finished, "address", "addresses"), emails,
                         CountNoun(emails, "e-mail address", "e-mail addresses")) >= 0 &&
            written;
  if (!written && error_ == 0) error_ = errno != 0 ? errno : EIO;
  std::FILE* file = file_.release();
  if (std::fclose(file) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return error_ == 0 ? IoResult{} : IoResult::Failed(error_);
}

void FormatSummary(char (&out)[kMessageSize], std::uint32_t elapsedMs, int succeeded, int finished,
                   bool emailOn, int emails) {
  char elapsed[kElapsedTextSize];
  FormatElapsed(elapsed, elapsedMs);
  const char* addresses = CountNoun(finished, "address", "addresses");
  if (emailOn) {
    std::snprintf(out, sizeof out, "Crawl finished in %s.\n%d of %d %s stored.\n%d %s collected.", elapsed,
                  succeeded, finished, addresses, emails,
                  CountNoun(emails, "e-mail address", "e-mail addresses"));
  } else {
    std::snprintf(out, sizeof out, "Crawl finished in %s.\n%d of %d %s stored.", elapsed, succeeded, finished,
                  addresses);
  }
}

}  // namespace qvl
