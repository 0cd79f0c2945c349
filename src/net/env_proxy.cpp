// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/env_proxy.h"

#include <cstdlib>
#include <initializer_list>

#include "common/ascii.h"
#include "url/url.h"

namespace qvl {
namespace {

constexpr int kDefaultProxyPort = 1080;

bool EqualNoCaseView(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCaseN(a.data(), b.data(), a.size()) == 0;
}

// The first set, non-empty variable of the names, and which it was.
void Take(std::string& value, std::string& from, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* text = std::getenv(name);
    if (text != nullptr && text[0] != '\0') {
      value = text;
      from = name;
      return;
    }
  }
}

// The host alone: no brackets, no port.
std::string_view BareHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    return close == std::string_view::npos ? host.substr(1) : host.substr(1, close - 1);
  }
  const std::size_t colon = host.find(':');
  // Two colons are an IPv6 address without brackets, not a port.
  if (colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos) {
    return host.substr(0, colon);
  }
  return host;
}

}  // namespace

ProxyEnvironment ProxyEnvironment::FromProcess() {
  ProxyEnvironment e;
  if (std::getenv("REQUEST_METHOD") != nullptr) {
    Take(e.httpProxy, e.httpFrom, {"http_proxy"});
  } else {
    Take(e.httpProxy, e.httpFrom, {"http_proxy", "HTTP_PROXY"});
  }
  Take(e.httpsProxy, e.httpsFrom, {"https_proxy", "HTTPS_PROXY"});
  std::string from;
  Take(e.noProxy, from, {"no_proxy", "NO_PROXY"});
  return e;
}

bool ParseProxyValue(std::string_view value, std::string* host, int* port) {
  value = TrimmedWhite(value);
  const std::size_t scheme = value.find("://");
  if (scheme != std::string_view::npos) {
    // Only a plain http proxy is spoken to.
    if (!EqualNoCaseView(value.substr(0, scheme), "http")) return false;
    value.remove_prefix(scheme + 3);
  }
  value = value.substr(0, value.find('/'));
  // Proxy credentials are not sent; the address is what counts.
  const std::size_t at = value.rfind('@');
  if (at != std::string_view::npos) value.remove_prefix(at + 1);
  if (value.empty()) return false;
  char hostPart[kHostNameSize] = "";
  if (value.size() >= sizeof hostPart) return false;
  std::string hostPort(value);
  int named = -1;
  // Dropped: always true.
  (void)SplitHostPort(hostPort.c_str(), hostPart, &named);
  if (hostPart[0] == '\0' || named == 0 || named > 65535) return false;
  *host = hostPart;
  *port = named > 0 ? named : kDefaultProxyPort;
  return true;
}

bool NoProxyCovers(std::string_view noProxy, std::string_view host) {
  host = BareHost(host);
  while (!noProxy.empty()) {
    const std::size_t comma = noProxy.find_first_of(", ");
    std::string_view item = TrimmedWhite(noProxy.substr(0, comma));
    noProxy = comma == std::string_view::npos ? std::string_view() : noProxy.substr(comma + 1);
    if (item == "*") return true;
    item = BareHost(item);
    if (!item.empty() && item.front() == '.') item.remove_prefix(1);
    if (item.empty()) continue;
    if (EqualNoCaseView(host, item)) return true;
    if (host.size() > item.size() && host[host.size() - item.size() - 1] == '.' &&
        EqualNoCaseView(host.substr(host.size() - item.size()), item)) {
      return true;
    }
  }
  return false;
}

ProxyChoice EnvProxyFor(const ProxyEnvironment& environment, const char* url) {
  ProxyChoice choice;
  const bool secure = IsHttpsAddress(url);
  const std::string& value = secure ? environment.httpsProxy : environment.httpProxy;
  if (value.empty()) return choice;
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url, host, &port);
  if (NoProxyCovers(environment.noProxy, host)) return choice;
  if (!ParseProxyValue(value, &choice.host, &choice.port)) return choice;
  choice.use = true;
  choice.from = secure ? environment.httpsFrom : environment.httpFrom;
  return choice;
}

}  // namespace qvl
