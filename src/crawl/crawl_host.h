#pragma once
// What a running crawl needs from the program that hosts it: the desktop
// progress dialog, the command-line tool, or a scripted fake in the tests.
// The engine calls it from its own loop; nothing here may start a second
// crawl. No Qt here: front ends implement this interface.
#include <functional>

#include "common/cancel_flag.h"

namespace qvl {

// A socket the engine is waiting on, for CrawlHost::WaitForActivity.
struct WaitSocket {
  int socket = -1;
  bool want_write = false;  // connecting or sending; otherwise reading
};

// How an address ended: a new copy fetched, the stored copy confirmed by
// the server (304), the stored copy kept without asking (still fresh), or
// no new good copy.
enum class AddressOutcome { Fetched, NotModified, Fresh, Failed };

// What the counters part of the progress display shows.
struct CounterDisplay {
  const char* time_text = "";   // elapsed (and remaining) time
  const char* count_text = "";  // succeeded, queued, failed
  int bar_maximum = 100;
  int bar_position = 100;
};

class CrawlHost {
 public:
  virtual ~CrawlHost() = default;

  // The crawl begins: show the caption, an empty time label and an empty
  // connection list, and let the connections control start at
  // max_connections (kept between 1 and 100 from then on). The host may set
  // cancel (the confirmed Cancel, an interrupt) until EndCrawlDisplay.
  virtual void BeginCrawlDisplay(const char* caption, int max_connections, CancelFlag* cancel) = 0;
  // The crawl is over: empty the connection list and forget the flag.
  virtual void EndCrawlDisplay() = 0;

  // Handles every pending event once (once per pass of the crawl loop).
  virtual void ProcessEvents() = 0;
  // Handles at most one pending event (the page scanner calls it every
  // 4096 bytes so that a long page cannot freeze the display).
  virtual void ProcessOneEvent() = 0;
  // Called when a pass moved nothing: wait at most max_ms for one of the
  // sockets to become ready or for an event of the host. The default polls
  // the sockets only.
  virtual void WaitForActivity(const WaitSocket* sockets, int count, int max_ms);

  // Connection rows: AddRow appends row index showing the full address;
  // UpdateRow shows the current texts of a changed row; DeleteRow removes
  // the last row.
  virtual void AddRow(int index, const char* location, const char* status) = 0;
  virtual void UpdateRow(int index, const char* location, const char* status) = 0;
  virtual void DeleteRow(int index) = 0;
  virtual void ShowCounters(const CounterDisplay& counters) = 0;

  // The current maximum number of connections, read anew in every pass.
  [[nodiscard]] virtual int MaxConnections() = 0;

  // A yes/no question; true for yes.
  [[nodiscard]] virtual bool AskYesNo(const char* question) = 0;
  // A notice: the summary or a reason the crawl did not start.
  virtual void ShowMessage(const char* text) = 0;
  // Something went wrong that the user must hear of, though the crawl goes
  // on (a damaged database, a file that could not be saved). The default
  // shows it as a notice.
  virtual void ReportProblem(const char* text) { ShowMessage(text); }
  // Runs job (no network, no events) while showing caption and label, and
  // returns its result.
  [[nodiscard]] virtual int RunProcessing(const char* caption, const char* label,
                                          const std::function<int()>& job) = 0;

  // An address was finished, with the reason when it failed. For hosts that
  // keep a record of every address, such as a log of a scheduled run.
  virtual void AddressFinished(const char* address, AddressOutcome outcome, const char* reason) {
    (void)address, (void)outcome, (void)reason;
  }
};

}  // namespace qvl
