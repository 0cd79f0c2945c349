// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gate every fetch passes before its request: the site's robots.txt
// (fetched first, once per crawl, by the slot that needs it), the host's
// pace and, while a body arrives, the crawl's bandwidth cap.
#include <cstdint>
#include <string>

#include "crawl/crawl_session.h"

namespace qvl {

enum class GateResult {
  Go,           // the request may be sent now
  Wait,         // slot.gateWaitMs (0: until another slot's robots.txt arrives)
  FetchRobots,  // this slot fetches the site's robots.txt first
  Refused,      // robots.txt disallows the address
  Unreadable,   // robots.txt could not be read: the address fails (slot.robotsKey names the site)
};

// The site key robots.txt is kept under ("http://host:port").
std::string RobotsKeyOf(const char* url);
// Whether robots.txt, as far as it is known, lets the entry fetch url; an
// unknown site's answer is yet to come (true).
[[nodiscard]] bool RobotsAllowKnown(const TProject& project, const PoliteState& polite, const char* url,
                                    int entryIndex);
// For a request the crawl does not make itself (a page's own, in the
// browser): whether robots.txt lets it go, or its site's answer is still to
// come. A site nobody has asked yet is noted in polite.robotsWanted, for a
// slot to fetch its robots.txt.
enum class RobotsVerdict { Allowed, Refused, NotYet };
[[nodiscard]] RobotsVerdict RobotsVerdictFor(const TProject& project, PoliteState& polite, const char* url,
                                             int entryIndex);
// Notes an address refused by robots.txt: logged and counted once.
void NoteRefused(PoliteState& polite, CrawlLog& log, const std::string& url);

// Where the slot's fetch stands at the gate.
[[nodiscard]] GateResult PassGate(const TPreferences& prefs, PoliteState& polite, const NetSettings& settings,
                                  ConnectionSlot& slot);
// Why the site's robots.txt could not be read, for the failure it causes.
std::string RobotsFailure(const PoliteState& polite, const ConnectionSlot& slot);
// Starts the robots.txt transfer of the slot's site.
void StartRobotsFetch(const TPreferences& prefs, PoliteState& polite, NetContext& net,
                      ConnectionRow (&rows)[kSlotCount], ConnectionSlot& slot);
// Where one step of it left the site's rules.
enum class RobotsStep {
  Busy,       // still fetching
  Known,      // the rules are kept (an unreadable file's included)
  Cancelled,  // a cancel cut it short: the site's rules stay unknown
};
[[nodiscard]] RobotsStep StepRobotsFetch(PoliteState& polite, CrawlLog& log, ConnectionSlot& slot);

// The delay between two requests to the slot's host, in milliseconds.
std::uint32_t HostDelayMs(const TPreferences& prefs, const PoliteState& polite, const ConnectionSlot& slot);
std::uint32_t HostDelayMs(const TPreferences& prefs, const PoliteState& polite, const TEntry& entry,
                          const char* url);
// For a request made outside the crawl's connections (a page's own, in the
// browser): milliseconds it must wait for its host's pace, or 0 when it
// may go now, the host's next request being booked as for any fetch.
[[nodiscard]] std::uint32_t BookHostPace(const TPreferences& prefs, PoliteState& polite,
                                         const NetSettings& settings, const TEntry& entry, const char* url);
// Milliseconds the slot's body must wait for the bandwidth cap; 0: go.
std::uint32_t BandwidthWaitMs(PoliteState& polite, const NetSettings& settings);
// The body bytes one step received are spent.
void SpendBandwidth(PoliteState& polite, const NetSettings& settings, long long bytes);

// The proxy settings of a request: the preferences' proxy, else the
// environment's for that address.
void ChooseProxy(const TPreferences& prefs, const PoliteState& polite, const char* url,
                 TransferRequest& request, std::string& proxyHost);

// Where a project keeps its cookies between updates: beside the project
// file, named after it with ".cookies".
std::string KeptCookiesPath(const char* projectFile);
// The jar a crawl starts from: the kept one, then the project's cookies.txt.
void LoadCrawlCookies(const TProject& project, PoliteState& polite, CrawlLog& log, const char* projectFile);
// Keeps the jar beside the project when the project asks for it.
void SaveCrawlCookies(const PoliteState& polite, CrawlReports& reports, CrawlHost& host);

}  // namespace qvl
