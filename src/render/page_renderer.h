// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pages loaded in headless Chromium so that what their scripts build and ask
// for can be copied too. The crawl hands in a stored page's address with the
// rule that says which addresses the page may reach; every request the page
// makes is held by the browser (DevTools' Fetch domain) until that rule has
// let it go on or refused it, so a page can reach nothing the entry's rules
// do not admit; the connections that interception never sees (WebSocket,
// WebRTC) are taken from every document, frame and worker before its
// scripts run, and a frame or worker that cannot be guarded never runs.
// A request whose answer is not known yet (its site's robots.txt is still
// to come) stays held until it is; an admitted one can be held further
// until its host has a connection free and its pace lets it go. The result names
// every address the page asked for and every link in its document after
// its scripts ran, and can carry the document itself. Everything runs in steps that never wait: the crawl
// calls Step between its transfers and sleeps on WaitFor's descriptor.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "net/cookie_jar.h"
#include "render/devtools_pipe.h"

namespace qvl {

struct RenderSettings {
  std::string program;     // the browser's executable
  std::string profileDir;  // a fresh, private directory; the browser's profile
  int maxPages = 2;        // pages loaded at once
  std::uint32_t timeoutMs = 30000;
  // After the load event, how long scripts may go on asking for addresses
  // (timers, fetch()) before the document is read.
  std::uint32_t settleMs = 500;
  // "host:port" of the proxy the crawl uses, or empty: no proxy at all (the
  // environment's is not taken either).
  std::string proxy;
  // When set, an admitted request goes only once takeHostUse grants it one
  // of its host's connections (false: held until one is free, asked again
  // at each step); endHostUse gives it back when the answer is in.
  std::function<bool(const std::string& url)> takeHostUse;
  std::function<void(const std::string& url)> endHostUse;
  // When not empty, the only host names the browser may look up; any other
  // name fails before a packet leaves (a second fence behind the requests'
  // rule, for what that rule does not see).
  std::vector<std::string> resolvableHosts;
  // Chromium's own sandbox; root cannot have it, and a system without user
  // namespaces cannot either (the renderer then goes on without it, once
  // the browser has died at its first start).
  bool sandbox = true;
};

enum class Admission {
  Go,       // the page may reach the address
  Refused,  // the request fails in the browser and is never sent
  Later,    // not known yet: held, and asked again at each step
};

struct RenderJob {
  int id = 0;  // the caller's
  std::string url;
  bool wantDocument = false;  // the document after its scripts ran
  // Whether the page may reach an address.
  std::function<Admission(const std::string& url)> admits;
  // Cookies the browser holds for the page before it loads (the crawl's,
  // for the page's host), so that what the crawl may see the page sees.
  std::vector<Cookie> cookies;
  // When set, each admitted request asks it before it goes: milliseconds
  // to wait for its host's pace, or 0 to go now. The request is held in the
  // browser meanwhile.
  std::function<std::uint32_t(const std::string& url)> paceWaitMs;
};

enum class RenderOutcome { Rendered, TimedOut, Crashed, Failed };

struct RenderResult {
  int id = 0;
  RenderOutcome outcome = RenderOutcome::Failed;
  std::string reason;                  // why it is not Rendered
  std::vector<std::string> requested;  // every address the page asked for, in order, once each
  std::vector<std::string> links;      // the document's links after its scripts ran
  int refused = 0;                     // requests the rule refused
  std::string document;                // when wanted and rendered
};

// Where a waiting crawl should look for the renderer's next move.
struct RenderWait {
  int fd = -1;
  bool wantWrite = false;
  std::uint32_t withinMs = 0;  // 0: no timer of its own
};

class PageRenderer {
 public:
  explicit PageRenderer(RenderSettings settings);
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  void Submit(RenderJob job) { waiting_.push_back(std::move(job)); }
  // Reads and writes the pipe, starts waiting pages while fewer than
  // maxPages load, and ends pages whose time is up. nowMs: any millisecond
  // clock that only moves forward.
  void Step(std::uint32_t nowMs);
  [[nodiscard]] std::vector<RenderResult> TakeResults();
  // Nothing waits, loads or is left to take.
  bool Idle() const { return waiting_.empty() && pages_.empty() && results_.empty(); }
  [[nodiscard]] RenderWait WaitFor(std::uint32_t nowMs) const;
  // Drops the pages not yet loaded and ends the browser (a cancelled crawl).
  void Stop();
  pid_t BrowserPid() const { return pipe_.Pid(); }

 private:
  struct Page;
  enum class Purpose;
  struct Pending {
    int page = 0;
    Purpose purpose;
    std::string session;  // the one the command went to
  };
  // A request not let go yet: its answer, a connection or its host's pace
  // is still to come. Page 0: the browser's own session holds it.
  struct Held {
    int page = 0;
    std::string session;
    std::string requestId;  // as JSON
    std::string networkId;  // what the loading events name it by
    std::string url;
    std::uint32_t atMs = 0;  // for the pace: not asked again before
    bool paced = false;
    bool waited = false;  // not let go when it came
  };
  // An admitted request holding one of its host's connections.
  struct Use {
    int page = 0;
    std::string url;
  };
  [[nodiscard]] bool EnsureBrowser(std::string* why);
  void StartPage(RenderJob job, std::uint32_t nowMs);
  int SendCommand(const std::string& method, const std::string& paramsJson, const std::string& session,
                  int page, Purpose purpose);
  void OnMessage(const std::string& text, std::uint32_t nowMs);
  void OnAnswer(const Pending& pending, const nlohmann::json& message, std::uint32_t nowMs);
  void Attached(Page& page, const nlohmann::json& result, const std::string& error);
  void TakeDocument(Page& page, const nlohmann::json& result, const std::string& error);
  void OnEvent(const std::string& method, const std::string& session, const nlohmann::json& message,
               std::uint32_t nowMs);
  // Takes away a frame's or worker's unheld connections, then lets it run.
  void GuardChild(const std::string& child, const std::string& type, int page);
  void ReadDocument(Page& page);
  void SetCookies(const Page& page);
  // Lets the request go, refuses it, or leaves it held (false).
  [[nodiscard]] bool Settle(Held& held, std::uint32_t nowMs);
  [[nodiscard]] Admission AdmissionOf(const Held& held) const;
  void Answer(const Held& held, bool go);
  // Asks again about every held request.
  void ReleaseHeld(std::uint32_t nowMs);
  void EndUse(const std::string& key);
  // Ends the uses of one page (0: every use).
  void EndUses(int page);
  bool HoldsRequests(int page) const;
  void Finish(Page& page, RenderOutcome outcome, const std::string& reason);
  void BrowserEnded(const std::string& why);
  void CheckTimes(std::uint32_t nowMs);
  bool AwaitsAnswer(int page) const;
  [[nodiscard]] Admission AnyPageAdmits(const std::string& url) const;
  Page* PageOfSession(const std::string& session);

  RenderSettings settings_;
  DevToolsPipe pipe_;
  std::deque<RenderJob> waiting_;
  std::map<int, std::unique_ptr<Page>> pages_;  // by a number of our own
  std::map<int, Pending> pending_;              // answers awaited, by command id
  std::vector<RenderResult> results_;
  std::set<std::string> looseWorkers_;  // sessions of workers no page owns
  std::vector<Held> held_;
  std::map<std::string, Use> uses_;  // by session and network id
  int nextCommand_ = 1;
  int nextPage_ = 1;
  // Starts in a row that ended before a page was read: the browser cannot
  // run here, and the waiting pages fail instead of starting it forever.
  int failedStarts_ = 0;
  std::string lastStartProblem_;
  bool shownSinceStart_ = false;
  bool answeredSinceStart_ = false;
};

// The executable of headless Chromium, or empty when none is installed.
[[nodiscard]] std::string FindChromium();
// The Debian package that brings it.
inline constexpr const char kChromiumPackage[] = "chromium";

// The browser's command line for these settings (argv[0] first).
[[nodiscard]] std::vector<std::string> ChromiumArguments(const RenderSettings& settings);
// The browser's environment: ours, with its home, configuration and cache
// directories inside the profile, so that its settings caches and crash
// reports stay out of the user's home and go with the profile.
[[nodiscard]] std::vector<std::string> ChromiumEnvironment(const RenderSettings& settings);
// Removes the directory a browser ended by force left in $TMPDIR for its
// single-instance socket (the profile's SingletonSocket link points there).
void RemoveChromiumSingleton(const std::string& profileDir);

}  // namespace qvl
