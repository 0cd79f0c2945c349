// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a running crawl needs from the program that hosts it: the desktop
// progress dialog, the command-line tool, or a scripted fake in the tests.
// No Qt here: front ends implement this interface.
//
// Threads: the crawl runs on whatever thread calls StartCrawl, and makes
// every call below from that thread, in order. A front end that runs the
// crawl on a thread of its own may queue the display calls (rows, counters,
// AddressFinished) to its own thread, copying their texts, which are only
// valid during the call; AskYesNo, ShowMessage, ReportProblem and
// RunProcessing block the crawl until the host has answered (the desktop
// program runs RunProcessing's job on the crawl thread itself, with its
// window live). The crawl never
// waits for the host's events: the front end steers it through its
// CrawlControl (cancel, connections), the only thing safe to call from any
// thread; the crawl reads it at its next pass, and a cancel also stops a
// scan or transfer under way.
//
// Ownership: the crawl works on its own copy of the project and the
// preferences and owns what it makes (CrawlSession); the front end's
// document is only read while StartCrawl runs. The host cache given to
// StartCrawl is the crawl's until it returns. The host and the control must
// outlive StartCrawl.
//
// Ending: after a cancel or an empty queue the crawl still saves what it
// keeps (database, index page, e-mail list, log); the display calls end with
// EndCrawlDisplay, then ShowMessage gives the summary. When StartCrawl
// returns nothing of the crawl is running or refers to the host any more,
// and its CrawlSummary holds what it changed in the project, for the front
// end to apply on its own thread (ApplyProjectChanges).

#include <functional>

namespace qvl {

// How an address ended: a new copy fetched, the stored copy confirmed by
// the server (304), the stored copy kept without asking (still fresh), no
// new good copy, or cut short by a cancel (no failure: a copy from before
// stays, and the next update fetches it).
enum class AddressOutcome { Fetched, NotModified, Fresh, Failed, Cancelled };

// What the counters part of the progress display shows.
struct CounterDisplay {
  const char* timeText = "";   // elapsed (and remaining) time
  const char* countText = "";  // succeeded, queued, failed
  int barMaximum = 100;
  int barPosition = 100;
};

class CrawlHost {
 public:
  virtual ~CrawlHost() = default;

  // The crawl begins: show the caption, an empty time label and an empty
  // connection list, and let the connections control start at
  // maxConnections.
  virtual void BeginCrawlDisplay(const char* caption, int maxConnections) = 0;
  // The crawl is over: empty the connection list.
  virtual void EndCrawlDisplay() = 0;

  // Connection rows: AddRow appends row index showing the full address;
  // UpdateRow shows the current texts of a changed row; DeleteRow removes
  // the last row. The texts are only valid during the call.
  virtual void AddRow(int index, const char* location, const char* status) = 0;
  virtual void UpdateRow(int index, const char* location, const char* status) = 0;
  virtual void DeleteRow(int index) = 0;
  // Once per pass of the crawl loop, and at least once a second.
  virtual void ShowCounters(const CounterDisplay& counters) = 0;

  // A yes/no question; true for yes.
  [[nodiscard]] virtual bool AskYesNo(const char* question) = 0;
  // A notice: the summary or a reason the crawl did not start.
  virtual void ShowMessage(const char* text) = 0;
  // Something went wrong that the user must hear of, though the crawl goes
  // on (a damaged database, a file that could not be saved). Blocks like
  // ShowMessage; the default shows it as a notice.
  virtual void ReportProblem(const char* text) { ShowMessage(text); }
  // Runs job (no network) while showing caption and label, and returns its
  // result. The job may be run on another thread while this call waits.
  [[nodiscard]] virtual int RunProcessing(const char* caption, const char* label,
                                          const std::function<int()>& job) = 0;
  // From inside RunProcessing's job, on the crawl thread: how far it is.
  virtual void ShowProcessingProgress(int done, int total) { (void)done, (void)total; }

  // An address was finished, with the reason when it failed. For hosts that
  // keep a record of every address, such as a log of a scheduled run.
  virtual void AddressFinished(const char* address, AddressOutcome outcome, const char* reason) {
    (void)address, (void)outcome, (void)reason;
  }
};

}  // namespace qvl
