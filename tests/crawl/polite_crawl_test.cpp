// SPDX-License-Identifier: GPL-3.0-or-later
// Crawls against a scripted server that check what the server sees: which
// addresses robots.txt keeps it from, the cookies, names and pace of every
// request, and the environment's proxy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "crawl/polite_gate.h"
#include "crawl_fixture.h"
#include "support/real_servers.h"

namespace qvl {
namespace {

using testing_support::FakeCrawlHost;
using testing_support::ReadWholeFile;
using testing_support::Reply;
using testing_support::ScopedEnv;
using testing_support::TestHttpServer;

class PoliteCrawl : public testing_support::CrawlFixture {
 protected:
  std::vector<std::string> Paths(const TestHttpServer& server) const {
    std::vector<std::string> paths;
    for (const auto& request : server.Requests()) paths.push_back(request.path);
    return paths;
  }
  static bool Asked(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  }
  std::string Stored(const TestHttpServer& server, const std::string& path) const {
    // The short storage mode names a host's directory without its port.
    const std::string hostPort = server.HostPort();
    return ReadWholeFile(base_ + "/" + hostPort.substr(0, hostPort.find(':')) + path);
  }
  std::string Log() const { return ReadWholeFile(Companion(CompanionKind::Log)); }

  // A proxy named by the preferences or the environment would carry the
  // tests' requests elsewhere.
  ScopedEnv noHttp_{"http_proxy", nullptr};
  ScopedEnv noHttpUpper_{"HTTP_PROXY", nullptr};
  ScopedEnv noHttps_{"https_proxy", nullptr};
  ScopedEnv noHttpsUpper_{"HTTPS_PROXY", nullptr};
  ScopedEnv noNoProxy_{"no_proxy", nullptr};
  TestHttpServer server_;
};

TEST_F(PoliteCrawl, RobotsTxtKeepsTheCrawlFromWhatItDisallows) {
  server_.Route("/robots.txt",
                Reply::Status(200, {{"Content-Type", "text/plain"}}, "User-agent: *\nDisallow: /private/\n"));
  server_.Route("/index.htm", Reply::Html("<a href=\"private/secret.htm\">s</a><a href=\"a.htm\">a</a>"
                                          "<a href=\"moved.htm\">m</a>"));
  // A redirect into the disallowed part is not followed either.
  server_.Route("/moved.htm", Reply::Redirect(302, server_.Url("/private/other.htm")));
  server_.Route("/private/other.htm", Reply::Html("<p>other</p>"));
  server_.Route("/a.htm", Reply::Html("<p>a</p>"));
  server_.Route("/private/secret.htm", Reply::Html("<p>secret</p>"));
  TEntry& entry = AddEntry(server_.Url("/index.htm"), 3);
  FakeCrawlHost host;
  const CrawlSummary summary = Crawl(true, &host);
  const auto paths = Paths(server_);
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "/robots.txt") << "asked before anything else of the site";
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/robots.txt"), 1);
  EXPECT_TRUE(Asked(paths, "/a.htm"));
  EXPECT_FALSE(Asked(paths, "/private/secret.htm"));
  EXPECT_FALSE(Asked(paths, "/private/other.htm"));
  EXPECT_EQ(summary.refusedByRobots, 2);
  // The refused page's link points at the web.
  EXPECT_NE(Stored(server_, "/index.htm").find("href=\"" + server_.Url("/private/secret.htm") + "\""),
            std::string::npos)
      << Stored(server_, "/index.htm");
  EXPECT_NE(Log().find(server_.Url("/private/secret.htm") + " (refused by robots.txt)"), std::string::npos)
      << Log();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("2 addresses refused by robots.txt"), std::string::npos)
      << host.messages[0];

  // The entry's switch: robots.txt is not asked and the page is fetched.
  entry.IgnoreRobots = 1;
  const std::size_t before = server_.RequestCount();
  Crawl(true);
  const auto again = Paths(server_);
  const std::vector<std::string> second(again.begin() + static_cast<long>(before), again.end());
  EXPECT_FALSE(Asked(second, "/robots.txt"));
  EXPECT_TRUE(Asked(second, "/private/secret.htm"));
}

// A cancel that cuts the robots.txt fetch short is no failure of the site:
// the address that waited on it is cancelled, as every other one is.
TEST_F(PoliteCrawl, ACancelDuringRobotsTxtLeavesTheWaitingAddressCancelled) {
  server_.Route("/robots.txt", Reply::Silent());
  server_.Route("/index.htm", Reply::Html("<p>start</p>"));
  AddEntry(server_.Url("/index.htm"), 1);
  FakeCrawlHost host;
  host.onPass = [this](FakeCrawlHost& h) {
    if (server_.RequestCount() > 0) h.Cancel();
  };
  const CrawlSummary summary = Crawl(true, &host);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(summary.succeeded, 0);
  EXPECT_EQ(host.cancelledAddresses, std::vector<std::string>{server_.Url("/index.htm")});
  EXPECT_EQ(Log().find("Failed"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("could not be read"), std::string::npos) << Log();
}

// A link to another site is written before that site's robots.txt is known;
// once it refuses the address, the stored page's link points at the web.
TEST_F(PoliteCrawl, ALinkToAnotherSitesRefusedPagePointsAtTheWeb) {
  TestHttpServer other("127.0.0.2");
  other.Route("/robots.txt",
              Reply::Status(200, {{"Content-Type", "text/plain"}}, "User-agent: *\nDisallow: /private/\n"));
  other.Route("/private/x.htm", Reply::Html("<p>x</p>"));
  other.Route("/open.htm", Reply::Html("<p>open</p>"));
  server_.Route("/index.htm", Reply::Html("<a href=\"" + other.Url("/private/x.htm") + "\">x</a><a href=\"" +
                                          other.Url("/open.htm") + "\">o</a>"));
  TEntry& entry = AddEntry(server_.Url("/index.htm"), 3);
  entry.External = 1;
  Crawl(true);
  EXPECT_FALSE(Asked(Paths(other), "/private/x.htm"));
  EXPECT_TRUE(Asked(Paths(other), "/open.htm"));
  const std::string index = Stored(server_, "/index.htm");
  EXPECT_NE(index.find("href=\"" + other.Url("/private/x.htm") + "\""), std::string::npos) << index;
  EXPECT_EQ(index.find("href=\"" + other.Url("/open.htm") + "\""), std::string::npos) << index;
}

TEST_F(PoliteCrawl, WhatARobotsAnswerMeansForTheSite) {
  struct Case {
    const char* name;
    Reply robots;
    bool startFetched;
  } cases[] = {
      {"missing (404): all allowed", Reply::Status(404), true},
      {"server error (503): nothing", Reply::Status(503), false},
      {"disallows the start itself", Reply::Status(200, {}, "User-agent: VixQuorvalen\nDisallow: /\n"),
       false},
      {"redirected to rules that disallow", Reply::Redirect(301, "/elsewhere.txt"), false},
      // Rules at the top of a file far past the size read are still kept.
      {"oversized",
       Reply::Status(200, {}, "User-agent: *\nDisallow: /start\n" + std::string(700 * 1024, '#')), false},
  };
  for (Case& c : cases) {
    TestHttpServer server;
    server.Route("/robots.txt", c.robots);
    server.Route("/elsewhere.txt", Reply::Status(200, {}, "User-agent: *\nDisallow: /start\n"));
    server.Route("/start.htm", Reply::Html("<p>start</p>"));
    project_->Entries.Clear();
    AddEntry(server.Url("/start.htm"), 1);
    Crawl(true);
    EXPECT_EQ(Asked(Paths(server), "/start.htm"), c.startFetched) << c.name;
  }
}

TEST_F(PoliteCrawl, CookiesGoWhereTheyBelong) {
  TestHttpServer other("127.0.0.2");
  other.Route("/pic.gif", Reply::Status(200, {{"Content-Type", "image/gif"}}, "GIF89a"));
  server_.Route("/index.htm",
                Reply::Status(200,
                              {{"Content-Type", "text/html"},
                               {"Set-Cookie", "session=abc123; Path=/"},
                               {"Set-Cookie", "tls=only; Secure"}},
                              "<a href=\"members.htm\">m</a><img src=\"" + other.Url("/pic.gif") + "\">"));
  server_.Route("/members.htm", [](const testing_support::ReceivedRequest& request) {
    if (request.Header("Cookie").find("session=abc123") == std::string::npos) return Reply::Status(403);
    return Reply::Html("<p>members only</p>");
  });
  TEntry& entry = AddEntry(server_.Url("/index.htm"), 2);
  entry.External = 1;
  Crawl(true);
  EXPECT_NE(Stored(server_, "/members.htm").find("members only"), std::string::npos);
  for (const auto& request : server_.Requests()) {
    EXPECT_EQ(request.Header("Cookie").find("tls="), std::string::npos) << "a Secure cookie over http";
  }
  ASSERT_FALSE(other.Requests().empty());
  for (const auto& request : other.Requests()) EXPECT_FALSE(request.HasHeader("Cookie")) << request.path;
  EXPECT_EQ(Log().find("abc123"), std::string::npos) << "cookies are never logged";
}

TEST_F(PoliteCrawl, ACookieFileStartsTheJarAndAKeptJarSurvivesAnUpdate) {
  const std::string cookies = scratch_.Path() + "/cookies.txt";
  std::ofstream(cookies) << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tlogin\tfromfile\n";
  CopyBounded(project_->CookieFile, cookies.c_str());
  project_->KeepCookies = 1;
  int served = 0;
  server_.Route("/index.htm", [&served](const testing_support::ReceivedRequest&) {
    ++served;
    return Reply::Status(
        200,
        {{"Content-Type", "text/html"}, {"Set-Cookie", "visit=" + std::to_string(served) + "; Max-Age=3600"}},
        "<p>hi</p>");
  });
  AddEntry(server_.Url("/index.htm"), 1);
  Crawl(true);
  ASSERT_FALSE(server_.Requests().empty());
  EXPECT_NE(server_.Requests().front().Header("Cookie").find("login=fromfile"), std::string::npos);
  const std::string kept = KeptCookiesPath(projectFile_.c_str());
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(ReadWholeFile(kept).find("visit\t1"), std::string::npos);

  // The next crawl starts from the kept jar, without the cookie file.
  project_->CookieFile[0] = '\0';
  const std::size_t before = server_.RequestCount();
  Crawl(true);
  const auto requests = server_.Requests();
  ASSERT_GT(requests.size(), before);
  EXPECT_NE(requests[before].Header("Cookie").find("visit=1"), std::string::npos) << requests[before].text;
  EXPECT_NE(requests[before].Header("Cookie").find("login=fromfile"), std::string::npos);
}

TEST_F(PoliteCrawl, UserAgentRefererAndTheEntrysHeaders) {
  TestHttpServer other("127.0.0.2");
  other.Route("/pic.gif", Reply::Status(200, {{"Content-Type", "image/gif"}}, "GIF89a"));
  server_.Route("/index.htm",
                Reply::Html("<a href=\"a.htm\">a</a><img src=\"" + other.Url("/pic.gif") + "\">"));
  server_.Route("/a.htm", Reply::Html("<p>a</p>"));
  TEntry& entry = AddEntry(server_.Url("/index.htm"), 2);
  entry.External = 1;
  entry.Headers = {"X-Token: t0k3n"};
  Crawl(true);
  for (const auto& request : server_.Requests()) {
    EXPECT_EQ(request.Header("User-Agent"), DefaultUserAgent()) << request.path;
    EXPECT_EQ(request.Header("X-Token"), "t0k3n") << request.path;
    if (request.path == "/a.htm") {
      EXPECT_EQ(request.Header("Referer"), server_.Url("/index.htm"));
    } else if (request.path == "/index.htm") {
      EXPECT_FALSE(request.HasHeader("Referer"));
    }
  }
  ASSERT_FALSE(other.Requests().empty());
  EXPECT_FALSE(other.Requests().back().HasHeader("X-Token")) << "the entry's headers stay with its host";

  CopyBounded(prefs_.UserAgent, "Mozilla/3.0b4Gold (WinNT; I)");
  const std::size_t before = server_.RequestCount();
  Crawl(true);
  EXPECT_EQ(server_.Requests()[before].Header("User-Agent"), "Mozilla/3.0b4Gold (WinNT; I)");
}

// Not a timed assertion on the program: the server's log shows the gaps.
// A busy machine can stamp one arrival late and so shorten the next gap,
// hence the wide margin below the pace; no pace at all still fails.
TEST_F(PoliteCrawl, APaceKeepsRequestsToAHostApartAndACapSlowsTheBody) {
  std::string index;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    index += "<a href=\"" + name + "\">x</a>";
    server_.Route("/" + name, Reply::Html("<p>x</p>"));
  }
  server_.Route("/index.htm", Reply::Html(index));
  AddEntry(server_.Url("/index.htm"), 2);
  prefs_.DelayMs = 600;
  Crawl(true);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 6u);  // robots.txt, the index, four pages
  for (std::size_t i = 1; i < requests.size(); ++i) {
    const auto gap =
        std::chrono::duration_cast<std::chrono::milliseconds>(requests[i].arrived - requests[i - 1].arrived);
    // The server sees a request when its thread wakes (for a new
    // connection, once a thread is made for it), which on a loaded machine
    // may be well after the one before it was sent: the slack allows for
    // that, while half the pace still fails.
    EXPECT_GE(gap.count(), 400) << requests[i].path;
  }

  TestHttpServer big;
  big.Route("/big.bin", Reply::Status(200, {{"Content-Type", "application/octet-stream"}},
                                      std::string(2 * 1024 * 1024, 'b')));
  big.Route("/after.htm", Reply::Html("<p>after</p>"));
  project_->Entries.Clear();
  AddEntry(big.Url("/big.bin"), 1).Other = 1;
  AddEntry(big.Url("/after.htm"), 1);
  prefs_.DelayMs = 0;
  prefs_.MaxConnections = 1;
  prefs_.BandwidthKBs = 1024;
  Crawl(true);
  const auto timed = big.Requests();
  ASSERT_EQ(timed.size(), 3u);
  ASSERT_EQ(timed[1].path, "/big.bin");
  // The next request starts only once the 2 MB have been read at 1 MB/s at most.
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(timed[2].arrived - timed[1].arrived);
  EXPECT_GE(took.count(), 1800) << "2 MB at 1024 KB/s";
}

TEST_F(PoliteCrawl, TheEnvironmentsProxyUnlessNoProxyNamesTheHost) {
  testing_support::TinyproxyServer proxy;
  std::string error;
  ASSERT_TRUE(proxy.Start(&error)) << error;
  server_.Route("/index.htm", Reply::Html("<p>via</p>"));
  AddEntry(server_.Url("/index.htm"), 1);
  const std::string proxyLog = proxy.Directory().Path() + "/tinyproxy.log";
  {
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    Crawl(true);
  }
  EXPECT_NE(ReadWholeFile(proxyLog).find(server_.Url("/index.htm")), std::string::npos)
      << ReadWholeFile(proxyLog);
  ASSERT_FALSE(server_.Requests().empty());
  const std::size_t through = ReadWholeFile(proxyLog).size();
  {
    ScopedEnv env("HTTP_PROXY", "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    ScopedEnv bypass("no_proxy", "localhost,127.0.0.1");
    Crawl(true);
  }
  EXPECT_EQ(ReadWholeFile(proxyLog).substr(through).find(server_.Url("/index.htm")), std::string::npos);
  EXPECT_EQ(server_.Requests().back().path, "/index.htm");
}

}  // namespace
}  // namespace qvl
