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

PageRenderer& RendererOf(const RenderingParts& parts) {
  CrawlRendering& rendering = parts.rendering;
  if (!rendering.renderer) {
    const TPreferences& prefs = parts.prefs;
    RenderSettings settings;
    settings.program = FindChromium();
    settings.profileDir = parts.layout.tempDir + "/chromium";
    settings.maxPages = std::clamp<int>(prefs.MaxRenderPages, 1, kMostRenderPages);
    settings.timeoutMs = std::max<std::uint32_t>(
        kShortestRenderMs, static_cast<std::uint32_t>(std::max<int>(prefs.TimeOut, 0)) * 1000u);
    settings.settleMs = kSettleMs;
    if (prefs.UseProxy != 0 && prefs.ProxyAddress[0] != '\0') {
      settings.proxy = std::string(prefs.ProxyAddress) + ":" + std::to_string(prefs.ProxyPort);
    }
    settings.resolvableHosts = ResolvableHosts(parts.project);
    // The browser's requests in flight count against each host's limit
    // like the crawl's own connections.
    const std::string proxy =
        settings.proxy.empty() ? "" : ConnectionPool::KeyOf(prefs.ProxyAddress, prefs.ProxyPort);
    CrawlNetwork& network = parts.network;
    settings.takeHostUse = [&network, proxy](const std::string& url) {
      return network.pool->AcquireUse(BrowserPoolKey(proxy, url));
    };
    settings.endHostUse = [&network, proxy](const std::string& url) {
      network.pool->Release(BrowserPoolKey(proxy, url), kNoSocket, false);
    };
    rendering.renderer = std::make_unique<PageRenderer>(std::move(settings));
  }
  return *rendering.renderer;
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

void TakeResult(CrawlRendering& rendering, const TProject& project, CrawlRecords& records,
                const NetSettings& settings, CrawlLog& log, const RenderResult& result) {
  const auto found = rendering.pages.find(result.id);
  if (found == rendering.pages.end()) return;
  const RenderedPage page = found->second;
  rendering.pages.erase(found);
  const TEntry* entry = project.Entries.Get(page.entryIndex);
  if (entry == nullptr) return;
  if (result.outcome != RenderOutcome::Rendered) {
    ++rendering.failures;
    log.Warning("could not run the scripts of " + page.url + ": " + result.reason);
  }
  // What a page that failed had asked for by then is still worth having.
  QueueFound(records, page, *entry, result);
  if (result.outcome == RenderOutcome::Rendered && page.storeShown && !result.document.empty()) {
    StoreShown(project, records, settings.cancel, log, page, result);
  }
}

}  // namespace

void RenderStoredPage(const RenderingParts& parts, const ConnectionSlot& slot) {
  const TEntry* entry = slot.entry;
  if (entry == nullptr || !RunsScripts(*entry) || slot.kind == BodyKind::Stylesheet ||
      parts.network.settings.cancel.IsSet())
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
  job.id = parts.rendering.nextJob++;
  job.url = page.url;
  job.wantDocument = page.storeShown;
  // The page itself was fetched already (or is current); everything it
  // asks for must pass the entry's rules, and all of it what the site's
  // robots.txt says, which is fetched first where it is not known yet. The
  // renderer steps inside the crawl's passes, so the parts outlive it.
  const TProject& project = parts.project;
  const TPreferences& prefs = parts.prefs;
  PoliteState& polite = parts.polite;
  const NetSettings& settings = parts.network.settings;
  job.admits = [&project, &polite, entry, entryIndex = page.entryIndex,
                url = page.url](const std::string& address) {
    int fileClass = 0;
    if (!SameAddress(address, url.c_str()) && !TestLink(address.c_str(), *entry, fileClass))
      return Admission::Refused;
    switch (RobotsVerdictFor(project, polite, address.c_str(), entryIndex)) {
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
  job.cookies = polite.cookies->ForHost(page.url.c_str(), std::time(nullptr));
  job.paceWaitMs = [&prefs, &polite, &settings, entry](const std::string& address) {
    return BookHostPace(prefs, polite, settings, *entry, address.c_str());
  };
  parts.rendering.pages[job.id] = std::move(page);
  RendererOf(parts).Submit(std::move(job));
}

bool StepRendering(CrawlRendering& rendering, const TProject& project, CrawlRecords& records,
                   const NetSettings& settings, CrawlLog& log) {
  if (!rendering.renderer) return false;
  if (settings.cancel.IsSet()) {
    rendering.renderer->Stop();
    rendering.pages.clear();
    return false;
  }
  rendering.renderer->Step(NetNow(settings));
  const std::vector<RenderResult> results = rendering.renderer->TakeResults();
  for (const RenderResult& result : results) TakeResult(rendering, project, records, settings, log, result);
  return !results.empty();
}

void EndRendering(CrawlRendering& rendering, CrawlHost& host) {
  rendering.renderer.reset();
  rendering.pages.clear();
  if (rendering.failures == 0) return;
  const std::string text = "the scripts of " + std::to_string(rendering.failures) +
                           (rendering.failures == 1 ? " page" : " pages") +
                           " could not be run in Chromium; the log names each and why";
  host.ReportProblem(text.c_str());
}

bool RenderingBusy(const CrawlRendering& rendering) {
  return rendering.renderer && !rendering.renderer->Idle();
}

void AddRenderingWait(const CrawlRendering& rendering, const NetSettings& settings, pollfd* fds, nfds_t& used,
                      std::uint32_t& wakeInMs) {
  if (!RenderingBusy(rendering)) return;
  const RenderWait wait = rendering.renderer->WaitFor(NetNow(settings));
  if (wait.fd >= 0) {
    fds[used++] = pollfd{wait.fd, static_cast<short>(POLLIN | (wait.wantWrite ? POLLOUT : 0)), 0};
  }
  if (wait.withinMs > 0) wakeInMs = std::min(wakeInMs, wait.withinMs);
}

}  // namespace qvl
