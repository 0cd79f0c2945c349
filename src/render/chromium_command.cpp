// SPDX-License-Identifier: GPL-3.0-or-later
// Which browser renders pages, and the command line and environment that
// keep it to the pages it is given: no port, no profile of the user's, no
// extensions, no traffic of its own, no files outside its profile.
#include <unistd.h>

#include <cstring>

#include "render/page_renderer.h"

extern char** environ;

namespace qvl {
namespace {

// What Chromium names its directory for the single-instance socket.
constexpr char kSingletonPrefix[] = "org.chromium.Chromium.";

}  // namespace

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

std::vector<std::string> ChromiumEnvironment(const RenderSettings& settings) {
  static constexpr const char* kMoved[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    bool moved = false;
    for (const char* name : kMoved) {
      const std::size_t length = std::strlen(name);
      moved = moved || (std::strncmp(*variable, name, length) == 0 && (*variable)[length] == '=');
    }
    if (!moved) environment.emplace_back(*variable);
  }
  const std::string& profile = settings.profileDir;
  environment.push_back("HOME=" + profile);
  environment.push_back("XDG_CONFIG_HOME=" + profile + "/config");
  environment.push_back("XDG_CACHE_HOME=" + profile + "/cache");
  return environment;
}

void RemoveChromiumSingleton(const std::string& profileDir) {
  char target[4096];
  const ssize_t length = ::readlink((profileDir + "/SingletonSocket").c_str(), target, sizeof target - 1);
  if (length <= 0) return;
  target[length] = '\0';
  const std::string socket = target;
  const std::size_t slash = socket.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string dir = socket.substr(0, slash);
  // Only the browser's own directory, only its two known files: the link
  // is in our private profile, but what it names is not ours to judge.
  const std::size_t nameStart = dir.rfind('/') + 1;
  if (dir.compare(nameStart, std::strlen(kSingletonPrefix), kSingletonPrefix) != 0) return;
  // Gone already when the browser ended in order: nothing to report.
  static_cast<void>(::unlink((dir + "/SingletonSocket").c_str()));
  static_cast<void>(::unlink((dir + "/SingletonCookie").c_str()));
  static_cast<void>(::rmdir(dir.c_str()));
}

}  // namespace qvl
