// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a crawl keeps to be a welcome guest: each site's robots.txt, when
// each host may next be asked, the bandwidth left, the cookie jar, the
// environment's proxy and the addresses robots.txt refused. Owned by the
// crawl's session, used on its thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "net/cookie_jar.h"
#include "net/env_proxy.h"
#include "net/robots_rules.h"

namespace qvl {

struct RobotsSite {
  bool fetching = true;  // one slot asks; the others wait for its answer
  RobotsRules rules;
  // Why robots.txt could not be read (no answer, a server error): every
  // address of the site fails with it, and the next crawl asks again.
  std::string failure;
};

// A token bucket over the whole crawl: body bytes spend it, time refills it.
class BandwidthCap {
 public:
  // 0: no cap.
  void SetRate(std::uint32_t kilobytesPerSecond, std::uint32_t now);
  [[nodiscard]] bool Capped() const { return bytesPerSecond_ > 0; }
  // Milliseconds until bytes may be read again; 0: now.
  [[nodiscard]] std::uint32_t WaitMs(std::uint32_t now);
  void Spend(long long bytes, std::uint32_t now);

 private:
  void Refill(std::uint32_t now);
  long long bytesPerSecond_ = 0;
  long long allowance_ = 0;
  std::uint32_t lastTick_ = 0;
};

// A site whose robots.txt a request outside the crawl's connections waits
// for, and the address that asked first (it names the scheme, host and port).
struct WantedRobots {
  std::string url;
  int entryIndex = 0;
};

// The robots.txt key (scheme, host and port) of the last address asked,
// by the text before its path: the links of a page mostly share a site, and
// every one of them is asked for its key.
class RobotsKeyCache {
 public:
  const std::string& Of(const char* url) const;

 private:
  // A look-up that keeps what it found: no state anyone else sees.
  mutable std::string authority_;
  mutable std::string key_;
};

struct PoliteState {
  std::map<std::string, RobotsSite> robots;  // by scheme, host and port
  RobotsKeyCache robotsKeys;
  // Sites not in robots yet whose robots.txt a slot is to fetch, by the same key.
  std::map<std::string, WantedRobots> robotsWanted;
  // When each host may next be asked (crawl ticks).
  std::map<std::string, std::uint32_t> nextRequestTick;
  BandwidthCap bandwidth;
  std::unique_ptr<CookieJar> cookies = std::make_unique<CookieJar>();
  ProxyEnvironment proxyEnvironment;
  // The kept jar beside the project; empty when the project keeps none.
  std::string keptJarPath;
  std::set<std::string> refused;
};

}  // namespace qvl
