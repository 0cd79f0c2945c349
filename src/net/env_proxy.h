// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The proxy the environment names when the preferences name none, read as
// curl and wget read it: https_proxy for https addresses, http_proxy for
// http ones, either in capitals too, and no_proxy for the hosts that go
// direct. Upper-case HTTP_PROXY is not taken while the program runs as a
// CGI script, where the web server sets it from a request's "Proxy" header.
#include <string>
#include <string_view>

namespace qvl {

struct ProxyEnvironment {
  std::string httpProxy, httpsProxy, noProxy;
  // The variables they came from ("http_proxy", "HTTPS_PROXY"), for messages.
  std::string httpFrom, httpsFrom;
  // What the process's environment says.
  static ProxyEnvironment FromProcess();
};

struct ProxyChoice {
  bool use = false;
  std::string host;
  int port = 0;
  // The variable that named the proxy; empty when none is used.
  std::string from;
};

// The proxy for url; none when the variable for its scheme is empty or
// unusable (only http proxies are spoken to) or no_proxy covers its host.
[[nodiscard]] ProxyChoice EnvProxyFor(const ProxyEnvironment& environment, const char* url);
// Whether a no_proxy list ("localhost,.example.com,10.0.0.1,*") covers host.
[[nodiscard]] bool NoProxyCovers(std::string_view noProxy, std::string_view host);
// "http://host:port/", "host:port" or "host" (port 1080, as curl has it);
// false for another scheme or no host.
[[nodiscard]] bool ParseProxyValue(std::string_view value, std::string* host, int* port);

}  // namespace qvl
