// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/page_rendering.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/ascii.h"
#include "crawl/file_copy.h"
#include "crawl/polite_gate.h"
#include "crawl/without_fragment.h"
#include "net/connection_pool.h"
#include "net/socket_io.h"
#include "pages/file_class.h"
#include "pages/html_scanner.h"
#include "pages/link_filter.h"
#include "platform/clock.h"
#include "url/url.h"

namespace qvl {

namespace {

// After the load event, how long a page's scripts may go on asking.
constexpr std::uint32_t kSettleMs = 500;
// A page is given at least this long, whatever the network time-out.
constexpr std::uint32_t kShortestRenderMs = 5000;

bool SameAddress(const std::string& a, const char* b) {
  char keyA[kUrlSize];
  char keyB[kUrlSize];
  UrlKey(keyA, a.c_str());
  UrlKey(keyB, b);
  return EqualNoCase(keyA, keyB);
}

bool IsHttpAddress(const std::string& url) {
  return StartsWithNoCase(url.c_str(), "http://") || StartsWithNoCase(url.c_str(), "https://");
}

// The hosts the browser may look up: those of the entries that render, as
// long as none of them follows links to other servers.
std::vector<std::string> ResolvableHosts(const TProject& project) {
  std::vector<std::string> hosts;
  for (const auto& entry : project.Entries) {
    if (!entry->Enabled || !RunsScripts(*entry)) continue;
    if (entry->External != 0) return {};
    char hostPort[kHostSize];
    // Dropped: not a web address leaves the pieces empty, which is what is read.
    (void)SplitWebAddress(entry->URL, hostPort, nullptr, nullptr);
    // The browser starts with the first stored page, after a redirect of the
    // starting page has named the entry's other host.
    for (const char* name : {static_cast<const char*>(hostPort), static_cast<const char*>(entry->AltHost)}) {
      char host[kHostSize];
      int port = 0;
      if (!SplitHostPort(name, host, &port) || host[0] == '\0') continue;
      if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    }
  }
  return hosts;
}

// The pool's key of the connection the browser makes for url (through the
// proxy whose key is given, or straight), as a transfer of the crawl names
// the same connection.
std::string BrowserPoolKey(const std::string& proxy, const std::string& url) {
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url.c_str(), host, &port);
  const std::string origin = ConnectionPool::KeyOf(host, port);
  const bool secure = IsHttpsAddress(url.c_str());
  if (proxy.empty()) return secure ? origin + " tls " + origin : origin;
  return secure ? proxy + " tls " + origin : proxy;
}

PageRenderer& RendererOf(CrawlSession& session) {
  if (!session.renderer) {
    RenderSettings settings;
    settings.program = FindChromium();
    settings.profileDir = session.layout.tempDir + "/chromium";
    settings.maxPages = std::clamp<int>(session.prefs.MaxRenderPages, 1, kMostRenderPages);
    settings.timeoutMs = std::max<std::uint32_t>(
        kShortestRenderMs, static_cast<std::uint32_t>(std::max<int>(session.prefs.TimeOut, 0)) * 1000u);
    settings.settleMs = kSettleMs;
    if (session.prefs.UseProxy != 0 && session.prefs.ProxyAddress[0] != '\0') {
      settings.proxy =
          std::string(session.prefs.ProxyAddress) + ":" + std::to_string(session.prefs.ProxyPort);
    }
    settings.resolvableHosts = ResolvableHosts(session.project);
    // The browser's requests in flight count against each host's limit
    // like the crawl's own connections.
    const std::string proxy =
        settings.proxy.empty() ? ""
                               : ConnectionPool::KeyOf(session.prefs.ProxyAddress, session.prefs.ProxyPort);
    settings.takeHostUse = [&session, proxy](const std::string& url) {
      return session.network.pool->AcquireUse(BrowserPoolKey(proxy, url));
    };
    settings.endHostUse = [&session, proxy](const std::string& url) {
      session.network.pool->Release(BrowserPoolKey(proxy, url), kNoSocket, false);
    };
    session.renderer = std::make_unique<PageRenderer>(std::move(settings));
  }
  return *session.renderer;
}

bool FollowsLinks(const RenderedPage& page, const TEntry& entry) { return page.level < entry.MaxLevels; }

// Every address the page asked for or links to, through the entry's rules.
void QueueFound(CrawlRecords& records, const RenderedPage& page, const TEntry& entry,
                const RenderResult& result) {
  if (!FollowsLinks(page, entry)) return;
  records.registry.BeginPage(page.record);
  for (const std::vector<std::string>* list : {&result.requested, &result.links}) {
    for (const std::string& found : *list) {
      if (found.size() >= kUrlSize || !IsHttpAddress(found)) continue;
      const std::string address = WithoutFragment(found.c_str());
      int fileClass = 0;
      if (!TestLink(address.c_str(), entry, fileClass)) continue;
      LinkPlace place;
      if (!records.registry.RegisterLink(address.c_str(), page.level + 1, !IsPageClass(fileClass),
                                         page.entryIndex, place)) {
        ++records.leftOut;
      }
    }
  }
}

// The document as the browser showed it replaces the stored page, scanned
// like any page so that its links point at the copy.
void StoreShown(const TProject& project, CrawlRecords& records, const CancelFlag& cancel, CrawlLog& log,
                const RenderedPage& page, const RenderResult& result) {
  PageContext context;
  context.inputData = &result.document;
  const std::string shown = page.finalPath + ".shown";
  context.outputPath = shown.c_str();
  context.page.url = page.url.c_str();
  context.page.level = page.level;
  context.page.localName = page.localName.c_str();
  context.page.entryIndex = page.entryIndex;
  context.location = context.page;
  context.location.url = page.locationUrl.c_str();
  context.project = &project;
  context.registry = &records.registry;
  const TEntry* entry = project.Entries.Get(page.entryIndex);
  context.followLinks = entry != nullptr && FollowsLinks(page, *entry);
  context.cancel = &cancel;
  records.registry.BeginPage(page.record);
  const DownloadScan scan = ScanPage(context);
  // A scan whose output failed left nothing to move.
  const IoResult moved = scan.read && scan.error == 0 ? MoveFileOver(shown.c_str(), page.finalPath.c_str())
                                                      : IoResult::Failed(scan.error);
  if (moved) return;
  const int error = moved.error;
  // Best effort; the error taken above is what is said.
  (void)::unlink(shown.c_str());
  log.Warning("could not store " + page.url + " as shown: " + std::strerror(error != 0 ? error : EIO));
}

void TakeResult(CrawlSession& session, const RenderResult& result) {
  const auto found = session.rendering.find(result.id);
  if (found == session.rendering.end()) return;
  const RenderedPage page = found->second;
  session.rendering.erase(found);
  const TEntry* entry = session.project.Entries.Get(page.entryIndex);
  if (entry == nullptr) return;
  if (result.outcome != RenderOutcome::Rendered) {
    ++session.renderFailures;
    session.reports.log.Warning("could not run the scripts of " + page.url + ": " + result.reason);
  }
  // What a page that failed had asked for by then is still worth having.
  QueueFound(session.records, page, *entry, result);
  if (result.outcome == RenderOutcome::Rendered && page.storeShown && !result.document.empty()) {
    StoreShown(session.project, session.records, session.network.settings.cancel, session.reports.log, page,
               result);
  }
}

}  // namespace

void RenderStoredPage(CrawlSession& session, const ConnectionSlot& slot) {
  const TEntry* entry = slot.entry;
  if (entry == nullptr || !RunsScripts(*entry) || slot.kind == BodyKind::Stylesheet ||
      session.network.settings.cancel.IsSet())
    return;
  RenderedPage page;
  page.record = slot.record;
  page.url = slot.fetched.url;
  page.locationUrl = slot.queued.url;
  page.localName = slot.queued.localName;
  page.level = slot.fetched.level;
  page.entryIndex = slot.fetched.entryIndex;
  page.finalPath = slot.finalPath;
  page.storeShown = StoresPageShown(*entry);
  RenderJob job;
  job.id = session.nextRendering++;
  job.url = page.url;
  job.wantDocument = page.storeShown;
  // The page itself was fetched already (or is current); everything it
  // asks for must pass the entry's rules, and all of it what the site's
  // robots.txt says, which is fetched first where it is not known yet. The
  // renderer steps inside the crawl's passes, so the session outlives it.
  job.admits = [&session, entry, entryIndex = page.entryIndex, url = page.url](const std::string& address) {
    int fileClass = 0;
    if (!SameAddress(address, url.c_str()) && !TestLink(address.c_str(), *entry, fileClass))
      return Admission::Refused;
    switch (RobotsVerdictFor(session, address.c_str(), entryIndex)) {
      case RobotsVerdict::Allowed:
        return Admission::Go;
      case RobotsVerdict::Refused:
        return Admission::Refused;
      case RobotsVerdict::NotYet:
        break;
    }
    return Admission::Later;
  };
  // The browser carries the crawl's cookies for the page's host (it keeps
  // them in its profile, inside the crawl's temporary directory), and its
  // requests keep to the host's pace as the crawl's own do.
  job.cookies = session.polite.cookies->ForHost(page.url.c_str(), std::time(nullptr));
  job.paceWaitMs = [&session, entry](const std::string& address) {
    return BookHostPace(session, *entry, address.c_str());
  };
  session.rendering[job.id] = std::move(page);
  RendererOf(session).Submit(std::move(job));
}

bool StepRendering(CrawlSession& session) {
  if (!session.renderer) return false;
  if (session.network.settings.cancel.IsSet()) {
    session.renderer->Stop();
    session.rendering.clear();
    return false;
  }
  session.renderer->Step(NetNow(session.network.settings));
  const std::vector<RenderResult> results = session.renderer->TakeResults();
  for (const RenderResult& result : results) TakeResult(session, result);
  return !results.empty();
}

void EndRendering(CrawlSession& session) {
  session.renderer.reset();
  session.rendering.clear();
  if (session.renderFailures == 0) return;
  const std::string text = "the scripts of " + std::to_string(session.renderFailures) +
                           (session.renderFailures == 1 ? " page" : " pages") +
                           " could not be run in Chromium; the log names each and why";
  session.host.ReportProblem(text.c_str());
}

bool RenderingBusy(const CrawlSession& session) { return session.renderer && !session.renderer->Idle(); }

void AddRenderingWait(const CrawlSession& session, pollfd* fds, nfds_t& used, std::uint32_t& wakeInMs) {
  if (!RenderingBusy(session)) return;
  const RenderWait wait = session.renderer->WaitFor(NetNow(session.network.settings));
  if (wait.fd >= 0) {
    fds[used++] = pollfd{wait.fd, static_cast<short>(POLLIN | (wait.wantWrite ? POLLOUT : 0)), 0};
  }
  if (wait.withinMs > 0) wakeInMs = std::min(wakeInMs, wait.withinMs);
}

}  // namespace qvl
