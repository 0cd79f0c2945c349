// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/polite_gate.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/ascii.h"
#include "common/bounded.h"
#include "crawl/crawl_database.h"
#include "crawl/page_pipeline.h"
#include "net/cookie_file.h"
#include "net/net_settings.h"
#include "url/url.h"

namespace qvl {
namespace {

// Redirects a robots.txt request follows before the site counts as having none.
constexpr int kRobotsRedirects = 5;

std::string Lower(std::string text) {
  for (char& c : text) c = ToLowerAscii(c);
  return text;
}

std::string HostOf(const char* url) {
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url, host, &port);
  return Lower(host);
}

std::string RobotsUrlOf(const char* url) {
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url, host, &port);
  return std::string(IsHttpsAddress(url) ? "https://" : "http://") + host + ":" + std::to_string(port) +
         "/robots.txt";
}

std::string PathAndQueryOf(const char* url) {
  // Not zero-filled: the split terminates it, and links of a known site
  // come here one by one.
  char target[kRequestTargetSize];
  target[0] = '\0';
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitRequestTarget(url, nullptr, target);
  return target;
}

std::uint32_t TicksUntil(std::uint32_t when, std::uint32_t now) {
  const auto left = static_cast<std::int32_t>(when - now);
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

// What a robots.txt answer that was no file means for the site.
RobotsRules RulesAfterFailure(const HttpTransfer& transfer) {
  // No file (4xx), or one that moved too often or elsewhere: all allowed.
  if (transfer.error == TransferError::teTooManyRedirects || transfer.error == TransferError::teNoLocation)
    return RobotsRules::AllowAll();
  if (transfer.error == TransferError::teHttpStatus && transfer.status >= 300 && transfer.status <= 499) {
    return RobotsRules::AllowAll();
  }
  // A server error or no answer: the site may not want us now.
  return RobotsRules::DisallowAll();
}

std::string ReadStart(const char* path, std::size_t limit) {
  std::string text;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return text;
  text.resize(limit);
  text.resize(std::fread(text.data(), 1, limit, file));
  // Read only: what came is taken already.
  (void)std::fclose(file);
  return text;
}

void KeepRules(PoliteState& polite, ConnectionSlot& slot, RobotsRules rules, std::string failure = {}) {
  polite.robots[slot.robotsKey] = RobotsSite{false, std::move(rules), std::move(failure)};
  // Its rules are kept; a file left over goes with the temporary directory.
  (void)::unlink(slot.robotsPath.c_str());
  slot.request.bodyHeld = false;
  slot.request.heldBody.clear();
}

}  // namespace

void BandwidthCap::SetRate(std::uint32_t kilobytesPerSecond, std::uint32_t now) {
  bytesPerSecond_ = static_cast<long long>(kilobytesPerSecond) * 1024;
  allowance_ = 0;
  lastTick_ = now;
}

void BandwidthCap::Refill(std::uint32_t now) {
  const std::uint32_t elapsed = now - lastTick_;
  lastTick_ = now;
  // A burst stays within a tenth of a second's worth.
  const long long burst = std::max<long long>(bytesPerSecond_ / 10, 4096);
  allowance_ = std::min(burst, allowance_ + bytesPerSecond_ * elapsed / 1000);
}

std::uint32_t BandwidthCap::WaitMs(std::uint32_t now) {
  if (!Capped()) return 0;
  Refill(now);
  if (allowance_ > 0) return 0;
  const long long ms = (1 - allowance_) * 1000 / bytesPerSecond_ + 1;
  return static_cast<std::uint32_t>(std::min<long long>(ms, 1000));
}

void BandwidthCap::Spend(long long bytes, std::uint32_t now) {
  if (!Capped()) return;
  Refill(now);
  allowance_ -= bytes;
}

std::string RobotsKeyOf(const char* url) {
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url, host, &port);
  // Made in one piece: every link a page holds asks for its site's key.
  std::string key = IsHttpsAddress(url) ? "https://" : "http://";
  for (const char* c = host; *c != '\0'; ++c) key += ToLowerAscii(*c);
  key += ':';
  key += std::to_string(port);
  return key;
}

const std::string& RobotsKeyCache::Of(const char* url) const {
  const char* scheme = std::strstr(url, "://");
  if (scheme == nullptr) {
    authority_.clear();
    key_ = RobotsKeyOf(url);
    return key_;
  }
  const char* after = scheme + 3;
  // Everything the key is made of lies before the path (the host is read
  // up to the first "/"): the same text there is the same key.
  const char* path = std::strchr(after, '/');
  const std::size_t length = path != nullptr ? static_cast<std::size_t>(path - url) : std::strlen(url);
  const std::string_view before(url, length);
  if (authority_.empty() || before != authority_) {
    key_ = RobotsKeyOf(url);
    authority_ = before;
  }
  return key_;
}

bool RobotsAllowKnown(const TProject& project, const PoliteState& polite, const char* url, int entryIndex) {
  const TEntry* entry = project.Entries.Get(entryIndex);
  if (entry == nullptr || entry->IgnoreRobots != 0 || polite.robots.empty()) return true;
  const auto site = polite.robots.find(polite.robotsKeys.Of(url));
  if (site == polite.robots.end() || site->second.fetching) return true;
  if (site->second.rules.AllowsEverything()) return true;
  return site->second.rules.Allows(PathAndQueryOf(url));
}

RobotsVerdict RobotsVerdictFor(const TProject& project, PoliteState& polite, const char* url,
                               int entryIndex) {
  const TEntry* entry = project.Entries.Get(entryIndex);
  if (entry == nullptr || entry->IgnoreRobots != 0) return RobotsVerdict::Allowed;
  const std::string key = RobotsKeyOf(url);
  const auto site = polite.robots.find(key);
  if (site == polite.robots.end()) {
    polite.robotsWanted.emplace(key, WantedRobots{url, entryIndex});
    return RobotsVerdict::NotYet;
  }
  if (site->second.fetching) return RobotsVerdict::NotYet;
  // Unreadable rules disallow everything, as for the crawl's own requests.
  return site->second.rules.Allows(PathAndQueryOf(url)) ? RobotsVerdict::Allowed : RobotsVerdict::Refused;
}

void NoteRefused(PoliteState& polite, CrawlLog& log, const std::string& url) {
  if (!polite.refused.insert(url).second) return;
  log.Failed(url.c_str(), "refused by robots.txt");
}

std::uint32_t HostDelayMs(const TPreferences& prefs, const PoliteState& polite, const TEntry& entry,
                          const char* url) {
  std::uint32_t delay = std::max(prefs.DelayMs, entry.DelayMs);
  if (entry.IgnoreRobots == 0) {
    const auto site = polite.robots.find(RobotsKeyOf(url));
    if (site != polite.robots.end()) delay = std::max(delay, site->second.rules.CrawlDelayMs());
  }
  return delay;
}

std::uint32_t HostDelayMs(const TPreferences& prefs, const PoliteState& polite, const ConnectionSlot& slot) {
  return HostDelayMs(prefs, polite, *slot.entry, slot.fetched.url.c_str());
}

std::uint32_t BookHostPace(const TPreferences& prefs, PoliteState& polite, const NetSettings& settings,
                           const TEntry& entry, const char* url) {
  const std::uint32_t now = NetNow(settings);
  const std::string host = HostOf(url);
  const auto next = polite.nextRequestTick.find(host);
  if (next != polite.nextRequestTick.end()) {
    const std::uint32_t wait = TicksUntil(next->second, now);
    if (wait > 0) return wait;
  }
  const std::uint32_t delay = HostDelayMs(prefs, polite, entry, url);
  if (delay > 0) polite.nextRequestTick[host] = now + delay;
  return 0;
}

GateResult PassGate(const TPreferences& prefs, PoliteState& polite, const NetSettings& settings,
                    ConnectionSlot& slot) {
  const char* url = slot.fetched.url.c_str();
  const std::uint32_t now = NetNow(settings);
  const std::string host = HostOf(url);
  slot.gateWaitMs = 0;
  const auto paced = [&]() {
    const auto next = polite.nextRequestTick.find(host);
    if (next == polite.nextRequestTick.end()) return false;
    slot.gateWaitMs = TicksUntil(next->second, now);
    return slot.gateWaitMs > 0;
  };
  const auto book = [&]() {
    const std::uint32_t delay = HostDelayMs(prefs, polite, slot);
    if (delay > 0) polite.nextRequestTick[host] = now + delay;
  };
  if (slot.entry->IgnoreRobots == 0) {
    const std::string key = RobotsKeyOf(url);
    const auto site = polite.robots.find(key);
    if (site == polite.robots.end()) {
      if (paced()) return GateResult::Wait;
      polite.robots[key] = RobotsSite{};
      slot.robotsKey = key;
      book();
      return GateResult::FetchRobots;
    }
    if (site->second.fetching) return GateResult::Wait;
    slot.robotsKey = key;
    if (!site->second.failure.empty()) return GateResult::Unreadable;
    if (!site->second.rules.Allows(PathAndQueryOf(url))) return GateResult::Refused;
  }
  if (paced()) return GateResult::Wait;
  book();
  return GateResult::Go;
}

void ChooseProxy(const TPreferences& prefs, const PoliteState& polite, const char* url,
                 TransferRequest& request, std::string& proxyHost) {
  if (prefs.UseProxy != 0) {
    request.useProxy = true;
    request.proxyHost = prefs.ProxyAddress;
    request.proxyPort = ProxyPortNumber(prefs);
    return;
  }
  const ProxyChoice choice = EnvProxyFor(polite.proxyEnvironment, url);
  proxyHost = choice.host;
  request.useProxy = choice.use;
  request.proxyHost = proxyHost.c_str();
  request.proxyPort = choice.port;
}

void StartRobotsFetch(const TPreferences& prefs, PoliteState& polite, NetContext& net,
                      ConnectionRow (&rows)[kSlotCount], ConnectionSlot& slot) {
  slot.robotsUrl = RobotsUrlOf(slot.fetched.url.c_str());
  slot.robotsPath = slot.tempPath + ".robots";
  slot.request = TransferRequest{};
  slot.request.url = slot.robotsUrl.c_str();
  CopyBounded(slot.request.finalUrl, slot.robotsUrl.c_str());
  slot.request.outputPath = slot.robotsPath.c_str();
  slot.request.memoryLimit = kRobotsMaxBytes;
  slot.request.maxRedirects = kRobotsRedirects;
  slot.request.agent = UserAgentOf(prefs);
  ChooseProxy(prefs, polite, slot.robotsUrl.c_str(), slot.request, slot.proxyHost);
  slot.extras = RequestExtras{};
  slot.extras.cookies = polite.cookies.get();
  if (!slot.entry->Headers.empty()) {
    slot.extras.headers = &slot.entry->Headers;
    slot.extras.headersHost = HostOf(slot.entry->URL);
  }
  slot.request.extras = &slot.extras;
  slot.progress = ProgressEvent{};
  slot.progress.connectionIndex = slot.index;
  slot.progress.callback = [&rows](ProgressEvent& event) { OnTransferProgress(rows, event); };
  SetRow(rows[slot.index], slot.robotsUrl.c_str(), "Asking robots.txt");
  rows[slot.index].changed = true;
  StartTransfer(slot.transfer, net, slot.request, &slot.progress);
}

RobotsStep StepRobotsFetch(PoliteState& polite, CrawlLog& log, ConnectionSlot& slot) {
  const TransferResult result = StepTransfer(slot.transfer);
  if (result == TransferResult::Busy) {
    // What lies past the limit is not read: the rules are those before it.
    if (slot.transfer.state != TransferState::tsReceivingBody ||
        slot.progress.received <= static_cast<int>(kRobotsMaxBytes)) {
      return RobotsStep::Busy;
    }
    AbortTransfer(slot.transfer);
    KeepRules(polite, slot, RobotsRules::Parse(ReadStart(slot.robotsPath.c_str(), kRobotsMaxBytes)));
    return RobotsStep::Known;
  }
  if (result == TransferResult::Done) {
    const std::string body =
        slot.request.bodyHeld ? slot.request.heldBody : ReadStart(slot.robotsPath.c_str(), kRobotsMaxBytes);
    KeepRules(polite, slot, RobotsRules::Parse(body));
    return RobotsStep::Known;
  }
  // A cancel is no answer of the site's: the slots that waited on this one
  // find the site unknown again.
  if (slot.transfer.error == TransferError::teCancelled) {
    polite.robots.erase(slot.robotsKey);
    return RobotsStep::Cancelled;
  }
  RobotsRules rules = RulesAfterFailure(slot.transfer);
  std::string failure;
  if (!rules.Allows("/")) {
    char reason[120];
    DescribeTransferError(slot.transfer, reason, sizeof reason);
    // Unreachable, the host's own reason stands; a server error names the file.
    failure = slot.transfer.error == TransferError::teHttpStatus ? std::string("robots.txt: ") + reason
                                                                 : std::string(reason);
    log.Warning("robots.txt of " + slot.robotsKey + " could not be read (" + reason +
                "): nothing of the site is fetched in this crawl");
  }
  KeepRules(polite, slot, std::move(rules), std::move(failure));
  return RobotsStep::Known;
}

std::string RobotsFailure(const PoliteState& polite, const ConnectionSlot& slot) {
  const auto site = polite.robots.find(slot.robotsKey);
  return site == polite.robots.end() ? std::string() : site->second.failure;
}

std::uint32_t BandwidthWaitMs(PoliteState& polite, const NetSettings& settings) {
  return polite.bandwidth.WaitMs(NetNow(settings));
}

void SpendBandwidth(PoliteState& polite, const NetSettings& settings, long long bytes) {
  if (bytes > 0) polite.bandwidth.Spend(bytes, NetNow(settings));
}

namespace {

// A relative cookie file name is read beside the project.
std::string BesideProject(const char* projectFile, const char* name) {
  if (name[0] == '/') return name;
  const std::string project = projectFile;
  const std::size_t slash = project.rfind('/');
  return slash == std::string::npos ? std::string(name) : project.substr(0, slash + 1) + name;
}

}  // namespace

std::string KeptCookiesPath(const char* projectFile) {
  std::string path = projectFile;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".cookies";
}

void LoadCrawlCookies(const TProject& project, PoliteState& polite, CrawlLog& log, const char* projectFile) {
  const std::int64_t now = std::time(nullptr);
  CookieJar& jar = *polite.cookies;
  if (project.KeepCookies != 0) {
    polite.keptJarPath = KeptCookiesPath(projectFile);
    if (LoadCookieFile(jar, polite.keptJarPath.c_str(), now) == CookieFileRead::Unreadable) {
      log.Warning("the kept cookies " + polite.keptJarPath + " could not be read");
    }
  }
  if (project.CookieFile[0] == '\0') return;
  const std::string path = BesideProject(projectFile, project.CookieFile);
  int taken = 0;
  const CookieFileRead read = LoadCookieFile(jar, path.c_str(), now, &taken);
  if (read != CookieFileRead::Read) {
    log.Warning("the cookie file " + path +
                (read == CookieFileRead::Missing ? " does not exist" : " could not be read"));
  }
}

void SaveCrawlCookies(const PoliteState& polite, CrawlReports& reports, CrawlHost& host) {
  if (polite.keptJarPath.empty()) return;
  const IoResult saved = SaveCookieFile(*polite.cookies, polite.keptJarPath.c_str());
  if (!saved) ReportSaveFailure(reports, host, "the kept cookies", polite.keptJarPath, saved.error);
}

}  // namespace qvl
