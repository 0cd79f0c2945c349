// SPDX-License-Identifier: GPL-3.0-or-later
// Which browser renders pages, and the command line that keeps it to the
// pages it is given: no port, no profile of the user's, no extensions, no
// traffic of its own.
#include <unistd.h>

#include "render/page_renderer.h"

namespace qvl {

std::string FindChromium() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<std::string> ChromiumArguments(const RenderSettings& settings) {
  std::vector<std::string> argv = {
      settings.program,
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + settings.profileDir,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-extensions",
      "--disable-component-extensions-with-background-pages",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-domain-reliability",
      "--disable-breakpad",
      "--disable-client-side-phishing-detection",
      "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication,"
      "CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions,DialMediaRouteProvider",
      "--metrics-recording-only",
      "--no-pings",
      "--mute-audio",
      "--disable-gpu",
      "--hide-scrollbars",
      "--password-store=basic",
      "--use-mock-keychain",
  };
  // Chromium refuses its sandbox to root; everyone else keeps it.
  if (!settings.sandbox || ::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back(settings.proxy.empty() ? "--no-proxy-server" : "--proxy-server=" + settings.proxy);
  if (!settings.resolvableHosts.empty()) {
    std::string rules = "MAP * ~NOTFOUND";
    for (const std::string& host : settings.resolvableHosts) rules += " , EXCLUDE " + host;
    argv.push_back("--host-resolver-rules=" + rules);
  }
  argv.push_back("about:blank");
  return argv;
}

}  // namespace qvl
