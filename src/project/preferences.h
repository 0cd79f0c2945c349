// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide settings that do not belong to a project, and the two
// ways of handing a page to the web browser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/browser.h"

namespace qvl {

// NOLINTBEGIN(readability-identifier-naming): the field names of the record file (docs/style.md, Names)
struct TPreferences {
  std::int16_t MinDisk;  // megabytes of free space to keep
  char WebBrowser[255];  // command line of the browser
  char Spare1[255];
  char Spare2[255];
  std::uint8_t Spare3;
  std::int16_t TimeOut;  // seconds
  std::int16_t MaxRetries;
  std::int16_t Spare4;
  std::int16_t MaxConnections;
  char HttpUser[255];
  char HttpPass[255];  // in the clear in memory only
  std::uint8_t Spare5;
  char Spare6[261];
  std::int16_t Spare7;
  std::int16_t Spare8;
  std::int16_t Spare9;
  std::int16_t Spare10;
  char LastProject[260];
  std::uint8_t UseProxy;
  char ProxyAddress[255];
  std::int16_t ProxyPort;
  std::int16_t Spare11;
  std::uint8_t ShowAbout;
  // Appended after the fields above, so files without them still load
  // (with the defaults) and older readers stop before them.
  char CaFile[260];               // extra trusted certificates (PEM), or empty
  std::uint8_t AcceptUnverified;  // 1: use certificates that fail verification
  std::int16_t MaxPerHost;        // connections to one host at once
  // Appended last in the same way: the largest file a crawl stores, in
  // megabytes.
  std::uint32_t MaxFileMb;
  // Appended last in the same way: pages loaded in the browser at once for
  // entries that run their pages' scripts.
  std::int16_t MaxRenderPages;
  // Appended behind MaxRenderPages, and written only when one differs from its
  // default, so a file without them is written as before: the User-Agent
  // sent (empty: DefaultUserAgent()), the milliseconds between two requests
  // to one host, and the crawl's bandwidth in KB/s (0: no cap).
  char UserAgent[255];
  std::uint32_t DelayMs;
  std::uint32_t BandwidthKBs;
};
// NOLINTEND(readability-identifier-naming)

// "VixQuorvalen/VERSION (+what the program is)": the agent a crawl names
// itself by unless the preferences name another.
const char* DefaultUserAgent();
// The agents the preferences dialog offers: ours first, then the name the
// program once sent, then common browsers' for servers that refuse others.
const std::vector<std::string>& UserAgentChoices();
// The agent in force.
inline const char* UserAgentOf(const TPreferences& prefs) {
  return prefs.UserAgent[0] != '\0' ? prefs.UserAgent : DefaultUserAgent();
}
inline constexpr std::uint32_t kMaxBandwidthKBs = 10u * 1024 * 1024;

inline constexpr std::uint32_t kDefaultMaxFileMb = 2048;
inline constexpr std::uint32_t kLargestMaxFileMb = 1024 * 1024;
inline constexpr std::int16_t kDefaultMaxRenderPages = 2;
inline constexpr std::int16_t kMostRenderPages = 16;

// Fixed texts of the preferences file and of the carried spare fields.
inline constexpr const char kPreferencesFileName[] = "qvl.cfg";            // 7
inline constexpr const char kPreferencesMagic[] = "Vix Quorvalen Prefs1";  // 20
inline constexpr const char kDefaultSpare1[] = "Vix Quorvalen 98";         // 16
inline constexpr const char kDefaultSpare2[] = "Quorvalen98";              // 11
inline constexpr const char kDefaultSpare6[] = "default";                  // 7

// Sets every field to its default (10 MB, 60 s, 3 retries, 7 connections,
// 6 per host, proxy off on port 0, about box shown, files up to 2 GB, texts
// empty but the spares).
void DefaultPreferences(TPreferences* prefs);

// The proxy port as a number: the file keeps it in 16 bits, so ports from
// 32768 on read back as negative unless taken unsigned.
constexpr int kDefaultMaxPerHost = 6;
// The per-host limit in force: a file without one, or with no usable one,
// gets the default.
inline int MaxPerHostNumber(const TPreferences& prefs) {
  return prefs.MaxPerHost >= 1 ? prefs.MaxPerHost : kDefaultMaxPerHost;
}

inline int ProxyPortNumber(const TPreferences& prefs) { return static_cast<std::uint16_t>(prefs.ProxyPort); }

// 1 when the file was read; 0 when it cannot be opened or is not a
// preferences file, and then prefs keeps the values it had.
[[nodiscard]] int LoadPreferences(TPreferences* prefs, const char* path);

// Writes the file atomically with mode 0600, HttpPass protected. False, with
// the old file left as it was, when it could not be written or when the
// password could not be protected.
[[nodiscard]] bool SavePreferences(const TPreferences& prefs, const char* path);

// ConfigDirectory() + "/" + kPreferencesFileName.
std::string PreferencesPath();

// The start-up steps: defaults, detected browser, the preferences file, and
// a fresh detection when the stored browser no longer exists. Returns what
// LoadPreferences returned.
// A null path means PreferencesPath().
// Whether loading looks for the desktop's web browser: asking the desktop
// starts programs (xdg-settings, and through it the session bus), which a
// crawl from the command line has no use for.
enum class BrowserLookup { Detect, Skip };
[[nodiscard]] int LoadStartupPreferences(TPreferences* prefs, const char* path = nullptr,
                                         BrowserLookup lookup = BrowserLookup::Detect);

}  // namespace qvl
