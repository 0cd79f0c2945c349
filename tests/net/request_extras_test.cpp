// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/request_extras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/cookie_jar.h"
#include "net/env_proxy.h"
#include "net/http_request.h"

namespace qvl {
namespace {

TEST(RequestExtras, HeaderLinesAreChecked) {
  struct Case {
    const char* line;
    HeaderCheck check;
  } cases[] = {
      {"X-Token: abc", HeaderCheck::Fine},
      {"Accept-Language:de", HeaderCheck::Fine},
      {"X-Evil: a\r\nHost: b", HeaderCheck::LineBreak},
      {"X-Evil: a\nb", HeaderCheck::LineBreak},
      {"no colon", HeaderCheck::NoColon},
      {": empty name", HeaderCheck::BadName},
      {"Bad Name: x", HeaderCheck::BadName},
      {"host: other", HeaderCheck::Reserved},
      {"Content-Length: 5", HeaderCheck::Reserved},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckHeaderLine(c.line), c.check) << c.line;
}

std::string RequestFor(const char* url, const RequestExtras& extras) {
  TransferRequest request;
  request.url = url;
  request.extras = &extras;
  std::string text;
  char host[kConnectHostSize];
  int port = 0;
  ComposeRequest(request, nullptr, text, host, port);
  return text;
}

TEST(RequestExtras, RefererHeadersAndCookiesInTheRequest) {
  CookieJar jar;
  ASSERT_EQ(jar.Take("http://site.example/", "s=1", 1), CookieVerdict::Stored);
  const std::vector<std::string> headers = {"X-Token: abc", "User-Agent: Custom/1"};
  RequestExtras extras;
  extras.referer = "http://site.example/index.html";
  extras.headers = &headers;
  extras.headersHost = "SITE.example";
  extras.cookies = &jar;
  const std::string same = RequestFor("http://site.example/a.html", extras);
  EXPECT_NE(same.find("\r\nReferer: http://site.example/index.html\r\n"), std::string::npos) << same;
  EXPECT_NE(same.find("\r\nCookie: s=1\r\n"), std::string::npos) << same;
  EXPECT_NE(same.find("\r\nX-Token: abc\r\n"), std::string::npos) << same;
  // The entry's header replaces ours of that name.
  EXPECT_NE(same.find("\r\nUser-Agent: Custom/1\r\n"), std::string::npos) << same;
  EXPECT_EQ(same.find("Mozilla"), std::string::npos) << same;
  EXPECT_TRUE(same.ends_with("\r\n\r\n"));
  // Another host gets neither the entry's headers nor this host's cookie.
  const std::string other = RequestFor("http://cdn.example/a.png", extras);
  EXPECT_EQ(other.find("X-Token"), std::string::npos) << other;
  EXPECT_EQ(other.find("Cookie:"), std::string::npos) << other;
  // No Referer from https to http.
  extras.referer = "https://site.example/secret.html";
  EXPECT_EQ(RequestFor("http://site.example/a.html", extras).find("Referer"), std::string::npos);
  EXPECT_NE(RequestFor("https://site.example/a.html", extras).find("Referer"), std::string::npos);
}

TEST(EnvProxy, NoProxyAndTheValuesCurlTakes) {
  struct Covers {
    const char* list;
    const char* host;
    bool covered;
  } covers[] = {
      {"localhost,.example.com", "www.example.com", true},
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {"example.com", "badexample.com", false},
      {"*", "anything", true},
      {"127.0.0.1, ::1", "127.0.0.1", true},
      {"127.0.0.1, ::1", "[::1]", true},
      {"host.example:8080", "host.example", true},
      {"", "a", false},
  };
  for (const Covers& c : covers)
    EXPECT_EQ(NoProxyCovers(c.list, c.host), c.covered) << c.list << " " << c.host;
  struct Value {
    const char* text;
    const char* host;  // null: not usable
    int port;
  } values[] = {
      {"http://proxy.local:3128/", "proxy.local", 3128},
      {"proxy.local:8080", "proxy.local", 8080},
      {"proxy.local", "proxy.local", 1080},
      {"http://user:pw@proxy.local:3128", "proxy.local", 3128},
      {"socks5://proxy.local:1080", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Value& v : values) {
    std::string host;
    int port = 0;
    const bool ok = ParseProxyValue(v.text, &host, &port);
    EXPECT_EQ(ok, v.host != nullptr) << v.text;
    if (ok) {
      EXPECT_EQ(host, v.host) << v.text;
      EXPECT_EQ(port, v.port) << v.text;
    }
  }
  ProxyEnvironment env;
  env.httpProxy = "127.0.0.1:3128";
  env.httpFrom = "http_proxy";
  env.noProxy = "direct.example";
  EXPECT_TRUE(EnvProxyFor(env, "http://site.example/").use);
  EXPECT_EQ(EnvProxyFor(env, "http://site.example/").from, "http_proxy");
  EXPECT_FALSE(EnvProxyFor(env, "http://direct.example/").use);
  EXPECT_FALSE(EnvProxyFor(env, "https://site.example/").use) << "https needs https_proxy";
}

}  // namespace
}  // namespace qvl
