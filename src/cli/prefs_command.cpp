// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/prefs_command.h"

#include <cstdlib>
#include <string>

#include "cli/arguments.h"
#include "cli/password_input.h"
#include "cli/project_io.h"
#include "common/bounded.h"
#include "net/env_proxy.h"
#include "net/tls_socket_io.h"
#include "project/preferences.h"
#include "url/url.h"

namespace qvl::cli {

namespace {
const char kUsage[] =
    "Usage: qvl prefs [options]\n"
    "Shows the preferences; with options, changes them.\n\n"
    "  --connections N     simultaneous connections of a crawl (1-100)\n"
    "  --per-host N        of those, at most this many to one host (1-100)\n"
    "  --timeout S         seconds a connection may wait without progress (5-120)\n"
    "  --min-disk MB       free disk space to keep; the crawl stops below it\n"
    "  --max-file-mb MB    largest file a crawl stores (1-1048576, default 2048)\n"
    "  --render-pages N    pages loaded in Chromium at once for entries that run their\n"
    "                      pages' scripts (1-16, default 2)\n"
    "  --proxy HOST:PORT   use this HTTP proxy\n"
    "  --no-proxy          connect directly\n"
    "  --user NAME         default HTTP user name for entries without their own\n"
    "  --password          read the default HTTP password from standard input or a prompt\n"
    "  --no-password       clear the default HTTP password\n"
    "  --ca-file FILE      also trust the certificates in FILE (PEM) for https\n"
    "  --no-ca-file        trust only the system's certificates\n"
    "  --insecure          accept https certificates that fail verification (logged per host)\n"
    "  --no-insecure       refuse them again (the default)\n"
    "  --user-agent TEXT   the name requests give (\"\" for the program's own)\n"
    "  --delay MS          milliseconds between two requests to one host (0: none)\n"
    "  --bandwidth KBS     the crawl's whole bandwidth in KB/s (0: no cap)\n"
    "Without a proxy of its own a crawl uses https_proxy, http_proxy and no_proxy\n"
    "from the environment, as curl and wget do.\n";

// Callers must keep low and high within the 16-bit field, since the checked number is narrowed
// without another test; the widest range in use, 0 to 32767 for --min-disk, just fits.
bool SetNumber(std::int16_t* field, const std::string& value, long low, long high, const char* option,
               std::FILE* err) {
  long number = 0;
  if (!ParseBoundedInt(value, low, high, &number)) {
    std::fprintf(err, "qvl: --%s must be a number from %ld to %ld (not '%s')\n", option, low, high,
                 value.c_str());
    return false;
  }
  *field = static_cast<std::int16_t>(number);
  return true;
}

bool SetProxy(TPreferences& prefs, const std::string& value, std::FILE* err) {
  char host[kHostNameSize];
  int port = -1;
  // Dropped: always true.
  (void)SplitHostPort(value.c_str(), host, &port);
  if (host[0] == '\0' || port <= 0 || port > 65535 || value.size() >= sizeof prefs.ProxyAddress) {
    std::fprintf(err, "qvl: --proxy must be HOST:PORT (not '%s')\n", value.c_str());
    return false;
  }
  CopyBounded(prefs.ProxyAddress, host);
  prefs.ProxyPort = static_cast<std::int16_t>(port);
  prefs.UseProxy = 1;
  return true;
}

// Kept as an absolute path, so a crawl started elsewhere finds it, and
// checked now, so a wrong file shows here rather than as failed addresses.
bool SetCaFile(TPreferences& prefs, const std::string& value, std::FILE* err) {
  // With a null buffer realpath allocates the result, so it is copied into absolute and then
  // freed; it returns null for a path that does not exist.
  char* resolved = ::realpath(value.c_str(), nullptr);
  const std::string absolute = resolved != nullptr ? resolved : value;
  std::free(resolved);
  if (resolved == nullptr || !IsUsableCaFile(absolute.c_str())) {
    std::fprintf(err, "qvl: --ca-file: '%s' is not a readable file of PEM certificates\n", value.c_str());
    return false;
  }
  if (absolute.size() >= sizeof prefs.CaFile) {
    std::fprintf(err, "qvl: --ca-file: the path is longer than %zu characters\n", sizeof prefs.CaFile - 1);
    return false;
  }
  CopyBounded(prefs.CaFile, absolute.c_str());
  return true;
}

bool ApplyOption(TPreferences& prefs, const std::string& name, const std::string& value, std::FILE* err) {
  if (name == "connections") return SetNumber(&prefs.MaxConnections, value, 1, 100, "connections", err);
  if (name == "per-host") return SetNumber(&prefs.MaxPerHost, value, 1, 100, "per-host", err);
  if (name == "timeout") return SetNumber(&prefs.TimeOut, value, 5, 120, "timeout", err);
  if (name == "min-disk") return SetNumber(&prefs.MinDisk, value, 0, 32767, "min-disk", err);
  if (name == "render-pages")
    return SetNumber(&prefs.MaxRenderPages, value, 1, kMostRenderPages, "render-pages", err);
  if (name == "max-file-mb") {
    long megabytes = 0;
    if (!ParseBoundedInt(value, 1, kLargestMaxFileMb, &megabytes)) {
      std::fprintf(err, "qvl: --max-file-mb must be a number from 1 to %u (not '%s')\n", kLargestMaxFileMb,
                   value.c_str());
      return false;
    }
    prefs.MaxFileMb = static_cast<std::uint32_t>(megabytes);
    return true;
  }
  if (name == "proxy") return SetProxy(prefs, value, err);
  if (name == "user-agent") {
    if (value.size() >= sizeof prefs.UserAgent || value.find_first_of("\r\n") != std::string::npos) {
      std::fprintf(err, "qvl: --user-agent must be one line of at most %zu characters\n",
                   sizeof prefs.UserAgent - 1);
      return false;
    }
    CopyBounded(prefs.UserAgent, value == DefaultUserAgent() ? "" : value.c_str());
    return true;
  }
  if (name == "delay" || name == "bandwidth") {
    const long high = name == "delay" ? 3600L * 1000 : static_cast<long>(kMaxBandwidthKBs);
    long number = 0;
    if (!ParseBoundedInt(value, 0, high, &number)) {
      std::fprintf(err, "qvl: --%s must be a number from 0 to %ld (not '%s')\n", name.c_str(), high,
                   value.c_str());
      return false;
    }
    (name == "delay" ? prefs.DelayMs : prefs.BandwidthKBs) = static_cast<std::uint32_t>(number);
    return true;
  }
  if (name == "ca-file") return SetCaFile(prefs, value, err);
  if (name == "no-ca-file") {
    prefs.CaFile[0] = '\0';
  } else if (name == "insecure" || name == "no-insecure") {
    prefs.AcceptUnverified = name == "insecure" ? 1 : 0;
  } else if (name == "no-proxy") {
    prefs.UseProxy = 0;
  } else if (name == "user") {
    if (value.size() >= sizeof prefs.HttpUser) {
      std::fprintf(err, "qvl: --user is longer than %zu characters\n", sizeof prefs.HttpUser - 1);
      return false;
    }
    CopyBounded(prefs.HttpUser, value.c_str());
  } else if (name == "no-password") {
    prefs.HttpPass[0] = '\0';
  } else if (name == "password" && !ReadPassword("Password: ", prefs.HttpPass, sizeof prefs.HttpPass, err)) {
    std::fprintf(err, "qvl: --password: no password of at most %zu characters on standard input\n",
                 sizeof prefs.HttpPass - 1);
    return false;
  }
  return true;
}

// Where the proxy a crawl uses comes from: the preferences, or else the
// environment, named by its variables.
void ShowProxy(const TPreferences& prefs, std::FILE* out) {
  if (prefs.UseProxy) {
    std::fprintf(out, "Proxy:               %s:%d (from the preferences)\n", prefs.ProxyAddress,
                 ProxyPortNumber(prefs));
    return;
  }
  const ProxyEnvironment env = ProxyEnvironment::FromProcess();
  if (env.httpProxy.empty() && env.httpsProxy.empty()) {
    std::fprintf(out, "Proxy:               none\n");
    return;
  }
  const auto line = [out](const char* label, const std::string& value, const std::string& from) {
    if (value.empty()) return;
    std::string host;
    int port = 0;
    if (ParseProxyValue(value, &host, &port)) {
      std::fprintf(out, "%s%s:%d (from the environment: %s)\n", label, host.c_str(), port, from.c_str());
    } else {
      std::fprintf(out, "%s%s is not an http proxy: ignored (from the environment: %s)\n", label,
                   value.c_str(), from.c_str());
    }
  };
  line("Proxy for http:      ", env.httpProxy, env.httpFrom);
  line("Proxy for https:     ", env.httpsProxy, env.httpsFrom);
  if (!env.noProxy.empty()) std::fprintf(out, "Without proxy:       %s (no_proxy)\n", env.noProxy.c_str());
}

void Show(const TPreferences& prefs, const std::string& path, std::FILE* out) {
  std::fprintf(out, "Preferences file:    %s\n", path.c_str());
  std::fprintf(out, "Connections:         %d\n", prefs.MaxConnections);
  std::fprintf(out, "Per host:            %d\n", MaxPerHostNumber(prefs));
  std::fprintf(out, "Time-out:            %d seconds\n", prefs.TimeOut);
  std::fprintf(out, "Minimum free disk:   %d MB\n", prefs.MinDisk);
  std::fprintf(out, "Largest file:        %u MB\n", static_cast<unsigned>(prefs.MaxFileMb));
  std::fprintf(out, "Pages rendered:      %d at once\n", prefs.MaxRenderPages);
  ShowProxy(prefs, out);
  std::fprintf(out, "User-Agent:          %s\n", UserAgentOf(prefs));
  std::fprintf(out, "Delay per host:      %u ms\n", static_cast<unsigned>(prefs.DelayMs));
  if (prefs.BandwidthKBs != 0) {
    std::fprintf(out, "Bandwidth:           %u KB/s\n", static_cast<unsigned>(prefs.BandwidthKBs));
  } else {
    std::fprintf(out, "Bandwidth:           no cap\n");
  }
  std::fprintf(out, "Default user:        %s\n", prefs.HttpUser[0] ? prefs.HttpUser : "(none)");
  std::fprintf(out, "Default password:    %s\n", prefs.HttpPass[0] ? "(set)" : "(none)");
  std::fprintf(out, "Trusted CA file:     %s\n", prefs.CaFile[0] ? prefs.CaFile : "(system store only)");
  std::fprintf(out, "Bad certificates:    %s\n", prefs.AcceptUnverified ? "accepted (insecure)" : "refused");
  std::fprintf(out, "Web browser:         %s\n", prefs.WebBrowser[0] ? prefs.WebBrowser : "(none found)");
}
}  // namespace

int CommandPrefs(int argc, char** argv, const CommandIo& io) {
  Arguments args;
  const std::vector<OptionSpec> specs = {
      {"connections", true}, {"per-host", true},     {"timeout", true},      {"min-disk", true},
      {"max-file-mb", true}, {"render-pages", true}, {"proxy", true},        {"no-proxy", false},
      {"user", true},        {"password", false},    {"no-password", false}, {"ca-file", true},
      {"no-ca-file", false}, {"insecure", false},    {"no-insecure", false}, {"user-agent", true},
      {"delay", true},       {"bandwidth", true},    {"help", false}};
  if (!args.Parse(argc, argv, specs, io.err)) return kExitUsage;
  if (args.Has("help")) return std::fputs(kUsage, io.out), kExitOk;
  if (!args.Positional().empty()) return std::fputs(kUsage, io.err), kExitUsage;
  TPreferences prefs;
  const std::string path = PreferencesPath();
  // The browser is one of the settings shown (and kept by a change).
  const bool readable = ReadPreferences(&prefs, path.c_str(), io.err, BrowserLookup::Detect);
  if (args.InOrder().empty()) return Show(prefs, path, io.out), kExitOk;
  if (!readable) {
    std::fprintf(io.err, "qvl: %s: left as it is; move it away to start from the defaults\n", path.c_str());
    return kExitUsage;
  }
  for (const auto& [name, value] : args.InOrder()) {
    if (!ApplyOption(prefs, name, value, io.err)) return kExitUsage;
  }
  if (!SavePreferences(prefs, path.c_str())) {
    std::fprintf(io.err, "qvl: %s: cannot save the preferences\n", path.c_str());
    return kExitUsage;
  }
  Show(prefs, path, io.out);
  return kExitOk;
}

}  // namespace qvl::cli
