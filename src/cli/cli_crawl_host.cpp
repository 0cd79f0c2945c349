// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_crawl_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cli/interrupt.h"
#include "common/count_noun.h"
#include "crawl/progress_texts.h"
#include "platform/clock.h"

namespace qvl::cli {

namespace {
constexpr std::uint32_t kRedrawIntervalMs = 100;
constexpr int kBarWidth = 40;

// When the output is no terminal the query fails and 80 by 24 is assumed. Widths of 10 or less are
// replaced as well, so callers can subtract one column and still have at least 10.
winsize TerminalSize(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) != 0) size = winsize{};
  if (size.ws_col <= 10) size.ws_col = 80;
  if (size.ws_row == 0) size.ws_row = 24;
  return size;
}

std::string Fit(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// A status that does not fit loses whole words from its end, so a number is
// never shown cut.
std::string FitStatus(const std::string& status, std::size_t room) {
  if (status.size() <= room) return status;
  // The search starts at index room, since a blank exactly there leaves a text of just that
  // length. "12 of 345 KB" becomes "12 of 345" with room 9 and "12 of" with room 8.
  const std::size_t blank = status.rfind(' ', room);
  return blank == std::string::npos ? std::string() : status.substr(0, blank);
}

// A sentence broken at blanks into lines of at most width columns (a word
// longer than that stands alone), so the terminal never splits a word.
std::string WrappedAtBlanks(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t blank = std::min(text.find(' ', pos), text.size());
    // The blank written after the previous word is turned into the line break, so no character is
    // added. With width 7, "aaa bbb ccc" breaks before "ccc". The test on pos spares the first
    // word of a line, which has no blank before it to replace.
    if (blank - lineStart > width && pos > lineStart) {
      wrapped.back() = '\n';
      lineStart = pos;
    }
    wrapped.append(text, pos, blank - pos);
    if (blank < text.size()) wrapped += ' ';
    pos = blank + 1;
  }
  return wrapped;
}

// One connection row in width columns: the status whole where it can be,
// the address cut in its middle to the rest.
std::string RowLine(const std::string& location, const std::string& status, std::size_t width) {
  constexpr std::size_t kGap = 2;
  constexpr std::size_t kAddressAtLeast = 24;
  // Reserves 24 columns for the address, or half of a narrow line, before the status is fitted. At
  // width 79 the status may take 53; if it needs just 20, the address gets 57.
  const std::size_t addressRoom = width > kAddressAtLeast + kGap ? kAddressAtLeast : width / 2;
  const std::string shown = FitStatus(status, width > addressRoom + kGap ? width - addressRoom - kGap : 0);
  const std::size_t room = shown.empty() ? width : width - shown.size() - kGap;
  const std::string address = MiddleCut(location, room);
  if (shown.empty()) return address;
  // The padding pushes the status to the right edge. The subtraction is unsigned, so it depends on
  // the address being no longer than room.
  return address + std::string(width - address.size() - shown.size(), ' ') + shown;
}
}  // namespace

CliCrawlHost::CliCrawlHost(DisplayMode mode, CrawlControl* control, RemovalAnswer removal, std::FILE* out,
                           std::FILE* err)
    : mode_(mode), control_(control), removal_(removal), out_(out), err_(err) {}

void CliCrawlHost::BeginCrawlDisplay(const char* caption, int maxConnections) {
  (void)maxConnections;
  // Set in Quiet mode too, because ShowMessage uses it to choose between the error stream and the
  // normal output.
  crawlBegun_ = true;
  if (mode_ != DisplayMode::Quiet) std::fprintf(out_, "%s\n", caption);
}

void CliCrawlHost::EndCrawlDisplay() {
  ClearDisplay();
  rows_.clear();
}

// Acts once per crawl: after the first interrupt cancelRequested_ ends later calls early. The
// crawl is only asked to cancel here; this function does not wait for it.
void CliCrawlHost::CheckInterrupt() {
  if (cancelRequested_ || !InterruptGuard::Interrupted()) return;
  cancelRequested_ = true;
  if (control_ != nullptr) control_->Cancel();
  ClearDisplay();
  std::fprintf(err_, "qvl: cancelling; the database and the index page are saved first\n");
}

void CliCrawlHost::AddRow(int index, const char* location, const char* status) {
  // Rows may arrive in any order; gaps are filled with empty rows. The index must not be negative,
  // as the cast would make it huge.
  if (index >= static_cast<int>(rows_.size())) rows_.resize(static_cast<std::size_t>(index) + 1);
  rows_[static_cast<std::size_t>(index)] = {location, status};
  dirty_ = true;
}

void CliCrawlHost::UpdateRow(int index, const char* location, const char* status) {
  AddRow(index, location, status);
}

void CliCrawlHost::DeleteRow(int index) {
  // Later rows move down by one, so an index is a current position and not a lasting identity. An
  // index out of range is ignored.
  if (index >= 0 && index < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + index);
  dirty_ = true;
}

void CliCrawlHost::ShowCounters(const CounterDisplay& counters) {
  timeText_ = counters.timeText;
  countText_ = counters.countText;
  barMaximum_ = counters.barMaximum;
  barPosition_ = counters.barPosition;
  dirty_ = true;
  // Polled before the redraw, so that the cancel message replaces the old display and a fresh one
  // is drawn below it.
  CheckInterrupt();
  Redraw(false);
}

std::vector<std::string> CliCrawlHost::DisplayLines() const {
  const winsize size = TerminalSize(out_);
  // One column stays free so that a full line does not wrap; a wrapped line would take two screen
  // lines and upset the count ClearDisplay moves up by.
  const std::size_t width = static_cast<std::size_t>(size.ws_col) - 1;
  // Only a display that fits the screen is redrawn in place: rows beyond it
  // are counted, not shown. Counts, bar and the cursor's line take three.
  const std::size_t room = size.ws_row > 4 ? static_cast<std::size_t>(size.ws_row) - 3 : 1;
  // If rows are left out, one line goes to the note about them. With 24 screen lines room is 21,
  // so 30 connections show 20 rows and "... and 10 more connections".
  const std::size_t shown = rows_.size() <= room ? rows_.size() : room - 1;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < shown; ++i) lines.push_back(RowLine(rows_[i].location, rows_[i].status, width));
  if (shown < rows_.size()) {
    lines.push_back(Fit("... and " + std::to_string(rows_.size() - shown) + " more connections", width));
  }
  lines.push_back(Fit(countText_, width));
  // Position 50 of 200 fills 10 of the 40 cells. A maximum of zero, where no share can be
  // computed, gives an empty bar, and the clamp keeps both repeat counts below from going
  // negative.
  const int filled = barMaximum_ > 0 ? std::clamp(barPosition_ * kBarWidth / barMaximum_, 0, kBarWidth) : 0;
  lines.push_back(Fit("[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + timeText_,
                      width));
  return lines;
}

void CliCrawlHost::Redraw(bool force) {
  if (mode_ != DisplayMode::Live || (!dirty_ && !force)) return;
  const std::uint32_t now = SystemTickClock().NowMs();
  // Limits drawing to about ten times a second. dirty_ stays set when a draw is skipped, so a
  // later call catches up, and a display that was cleared comes back without the wait.
  if (!force && linesShown_ > 0 && now - lastDraw_ < kRedrawIntervalMs) return;
  lastDraw_ = now;
  dirty_ = false;
  ClearDisplay();
  const auto lines = DisplayLines();
  for (const auto& line : lines) std::fprintf(out_, "%s\n", line.c_str());
  linesShown_ = static_cast<int>(lines.size());
  std::fflush(out_);
}

// The cursor rests on the line below the display, so moving up by linesShown_ reaches its first
// line. Outside Live mode the count stays 0, which keeps escape sequences out of logs and pipes.
void CliCrawlHost::ClearDisplay() {
  if (linesShown_ == 0) return;
  // Up to the first line of the display, then erase to the end of the screen.
  std::fprintf(out_, "\x1b[%dA\r\x1b[J", linesShown_);
  linesShown_ = 0;
  std::fflush(out_);
}

// A preset answer is returned without asking. Otherwise anything but a line starting with y or Y
// means no, including end of input and a standard input that is not a terminal, so an unattended
// run never blocks here.
bool CliCrawlHost::AskYesNo(const char* question) {
  if (removal_ != RemovalAnswer::Ask) return removal_ == RemovalAnswer::Yes;
  if (!::isatty(STDIN_FILENO)) return false;
  ClearDisplay();
  std::fprintf(out_, "%s [y/N] ", question);
  // The prompt ends without a newline, so it might stay in the buffer while the program waits.
  std::fflush(out_);
  char answer[16] = "";
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

void CliCrawlHost::ShowMessage(const char* text) {
  ClearDisplay();
  // Before the crawl begins a message can only say why it cannot start.
  if (!crawlBegun_) {
    std::fprintf(err_, "qvl: %s\n", text);
    return;
  }
  std::fprintf(out_, "%s\n", text);
  std::fflush(out_);
}

void CliCrawlHost::ReportProblem(const char* text) {
  ClearDisplay();
  std::fprintf(err_, "qvl: %s\n", text);
  // Has the erased display drawn again at the next counter update, even if nothing else changed.
  dirty_ = true;
}

// The job runs to its end within this call, and its result is passed on unchanged.
int CliCrawlHost::RunProcessing(const char* caption, const char* label, const std::function<int()>& job) {
  (void)caption;
  ClearDisplay();
  if (mode_ != DisplayMode::Quiet) std::fprintf(out_, "%s\n", label);
  return job();
}

namespace {
constexpr std::size_t kFailuresListed = 20;

const char* OutcomeWord(AddressOutcome outcome) {
  switch (outcome) {
    case AddressOutcome::Fetched:
      return "fetched";
    case AddressOutcome::NotModified:
      return "not modified";
    case AddressOutcome::Fresh:
      return "fresh";
    case AddressOutcome::Failed:
      return "failed";
    case AddressOutcome::Cancelled:
      return "cancelled";
  }
  return "";
}
}  // namespace

void CliCrawlHost::AddressFinished(const char* address, AddressOutcome outcome, const char* reason) {
  switch (outcome) {
    case AddressOutcome::Fetched:
      ++tally_.fetched;
      break;
    case AddressOutcome::NotModified:
      ++tally_.notModified;
      break;
    case AddressOutcome::Fresh:
      ++tally_.fresh;
      break;
    case AddressOutcome::Failed:
      ++tally_.failed;
      break;
    case AddressOutcome::Cancelled:
      ++tally_.cancelled;
      break;
  }
  if (outcome != AddressOutcome::Failed) {
    if (mode_ == DisplayMode::Lines) std::fprintf(out_, "%-12s  %s\n", OutcomeWord(outcome), address);
    if (mode_ == DisplayMode::Lines) std::fflush(out_);
    return;
  }
  const std::string line =
      std::string(address) + ": " + (reason != nullptr && reason[0] != '\0' ? reason : "no answer");
  switch (mode_) {
    case DisplayMode::Lines:
      std::fprintf(out_, "%-12s  %s\n", "failed", line.c_str());
      std::fflush(out_);
      break;
    case DisplayMode::Quiet:
      // Quiet leaves out progress, never a failure.
      std::fprintf(err_, "qvl: failed %s\n", line.c_str());
      break;
    case DisplayMode::Live:
      if (failureLines_.size() < kFailuresListed) failureLines_.push_back(line);
      break;
  }
}

namespace {
std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + CountNoun(count, one, many);
}
}  // namespace

void CliCrawlHost::PrintSentence(const std::string& sentence) {
  // Lines for a log or a pipe stay whole; a terminal gets them wrapped.
  const std::string text =
      mode_ == DisplayMode::Live ? WrappedAtBlanks(sentence, TerminalSize(out_).ws_col - 1u) : sentence;
  std::fprintf(out_, "%s\n", text.c_str());
}

void CliCrawlHost::PrintEndReport(const std::string& logPath, const CrawlLinkRegistry::BrokenLinks& broken) {
  std::fprintf(out_, "%s: %d fetched, %d fresh, %d failed, %d not modified, %d cancelled\n",
               Counted(tally_.Total(), "address", "addresses").c_str(), tally_.fetched, tally_.fresh,
               tally_.failed, tally_.notModified, tally_.cancelled);
  if (tally_.failed == 0) return std::fflush(out_), void();
  // A log the disk refused was removed, and that was said: point at it only
  // when it is there.
  const bool logKept = ::access(logPath.c_str(), F_OK) == 0;
  if (mode_ == DisplayMode::Live) {
    std::fprintf(out_, "Failed:\n");
    for (const auto& line : failureLines_) std::fprintf(out_, "  %s\n", line.c_str());
    const int more = tally_.failed - static_cast<int>(failureLines_.size());
    if (more > 0 && logKept) std::fprintf(out_, "  and %d more in %s\n", more, logPath.c_str());
    if (more > 0 && !logKept) std::fprintf(out_, "  and %d more\n", more);
  }
  if (logKept) PrintSentence("The failures and their reasons are in " + logPath);
  if (broken.links > 0) {
    PrintSentence(std::string(broken.whole ? "" : "At least ") + Counted(broken.links, "link", "links") +
                  " in " + Counted(broken.pages, "page", "pages") + (broken.links == 1 ? " leads" : " lead") +
                  " to " + Counted(broken.addresses, "failed address", "failed addresses") +
                  "; they work after the next successful update");
  }
  if (!broken.whole) {
    PrintSentence(
        "The links of some stored pages could not be read back from their scratch file and are not "
        "counted here");
  }
  std::fflush(out_);
}

}  // namespace qvl::cli
