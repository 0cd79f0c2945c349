// SPDX-License-Identifier: GPL-3.0-or-later
// Crawls of a site whose menu, links, image and index only its scripts
// name: without "Run the pages' scripts" those addresses are never asked
// for; with it every one is stored, the copy opened from disk (in a network
// namespace of its own) shows the menu with working links, and what a page
// asks for outside the entry's rules never reaches a server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "crawl_fixture.h"
#include "render/page_renderer.h"
#include "support/scripted_site.h"
#include "support/test_http_server.h"

extern char** environ;

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::kScriptOnlyPaths;
using testing_support::Reply;
using testing_support::ServeScriptedSite;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

bool Requested(const TestHttpServer& server, const std::string& path) {
  for (const auto& request : server.Requests()) {
    if (request.path == path) return true;
  }
  return false;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The standard output of a command, run without a shell.
std::string Output(const std::vector<std::string>& command) {
  const std::string out =
      (fs::temp_directory_path() / ("qvl-render-out-" + std::to_string(getpid()))).string();
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::string text = ReadAll(out);
  std::remove(out.c_str());
  return text;
}

class PageRenderingCrawl : public CrawlFixture {
 protected:
  void SetUp() override {
    if (FindChromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  }
  TEntry& ScriptedEntry(const std::string& url) {
    TEntry& entry = AddEntry(url, 3);
    entry.Images = entry.Java = entry.Other = 1;
    return entry;
  }
  // Where the crawl stored an address, or empty.
  std::string StoredPath(const std::string& url) {
    UrlDatabase database;
    if (!LoadDatabase(database)) return "";
    const int index = database.Find(url.c_str());
    if (index < 0 || database.Get(index).state != UrlState::Stored) return "";
    return LocalPath(Layout(), database.Get(index).Url().c_str(), database.Get(index).LocalName().c_str());
  }
};

TEST_F(PageRenderingCrawl, OnlyWithTheOptionAreTheAddressesScriptsNameStored) {
  for (const bool render : {false, true}) {
    SCOPED_TRACE(render ? "scripts run" : "scripts not run");
    TestHttpServer server;
    ServeScriptedSite(server);
    project_->Entries.Clear();
    SetRenderOptions(ScriptedEntry(server.Url("/index.html")), render, false);
    const CrawlSummary summary = Crawl(true);
    for (const std::string& path : kScriptOnlyPaths) {
      EXPECT_EQ(Requested(server, path), render) << path;
      EXPECT_EQ(!StoredPath(server.Url(path)).empty(), render) << path;
    }
    EXPECT_EQ(summary.succeeded, render ? 8 : 3);
  }
  // The stored page is the server's: its scripts rebuild the menu off line
  // from the files now beside it.
  TestHttpServer gone;  // a port nothing else uses; the copy must not need it
  const std::string index = StoredPath(project_->Entries.Get(0)->URL);
  ASSERT_FALSE(index.empty());
  EXPECT_NE(ReadAll(index).find("app.js"), std::string::npos);
  std::vector<std::string> command = {"unshare",
                                      "-n",
                                      FindChromium(),
                                      "--headless",
                                      "--disable-gpu",
                                      "--no-first-run",
                                      "--user-data-dir=" + (scratch_ / "offline"),
                                      "--virtual-time-budget=3000",
                                      "--dump-dom",
                                      "file://" + index};
  if (geteuid() == 0) command.insert(command.begin() + 4, "--no-sandbox");
  const std::string dom = Output(command);
  if (dom.empty()) GTEST_SKIP() << "no network namespace could be made here (unshare -n)";
  for (const char* link : {"one.html", "two.html", "later.html"}) {
    EXPECT_NE(dom.find(std::string("href=\"") + link + "\""), std::string::npos) << link;
    EXPECT_TRUE(fs::exists(fs::path(index).parent_path() / link)) << link;
  }
  EXPECT_NE(dom.find("src=\"img/logo.png\""), std::string::npos);
}

TEST_F(PageRenderingCrawl, APageStoredAsShownHoldsWhatScriptsBuiltWithoutThem) {
  TestHttpServer server;
  ServeScriptedSite(server);
  SetRenderOptions(ScriptedEntry(server.Url("/index.html")), true, true);
  Crawl(true);
  const std::string stored = ReadAll(StoredPath(server.Url("/index.html")));
  EXPECT_NE(stored.find("<li>alpha</li>"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("<script"), std::string::npos) << stored;
  // Its links are rewritten like any page's, the originals kept.
  EXPECT_NE(stored.find("href=\"later.html\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("OLDREF"), std::string::npos) << stored;
  EXPECT_FALSE(StoredPath(server.Url("/later.html")).empty());
}

TEST_F(PageRenderingCrawl, RequestsOutsideTheRulesAndHangingPagesCostOnlyThatPage) {
  TestHttpServer site;
  TestHttpServer other("127.0.0.2");
  other.Route("/steal.json", Reply::Html("{}"));
  const std::string otherBase = "http://127.0.0.2:" + std::to_string(other.Port());
  site.Route("/index.html", Reply::Html("<html><body><a href='hang.html'>hang</a><script>"
                                        "fetch('" +
                                        otherBase +
                                        "/steal.json').catch(() => {});"
                                        "fetch('private/secret.json').catch(() => {});"
                                        "fetch('open.json').catch(() => {});"
                                        "new WebSocket('ws://' + location.host + '/private/socket');"
                                        "</script></body></html>"));
  site.Route("/open.json", Reply::Html("{}"));
  site.Route("/private/secret.json", Reply::Html("{}"));
  site.Route("/private/socket", Reply::Status(101, {{"Upgrade", "websocket"}}));
  site.Route("/never.png", Reply::Silent());
  site.Route("/hang.html",
             Reply::Html("<html><body><script>new Image().src = 'never.png';</script></body></html>"));
  prefs_.TimeOut = 2;  // the crawl's own fetch of never.png ends too
  TEntry& entry = ScriptedEntry(site.Url("/index.html"));
  CopyBounded(entry.Exclude, "*/private/*");
  SetRenderOptions(entry, true, false);
  testing_support::FakeCrawlHost host;
  Crawl(true, &host);
  EXPECT_EQ(other.RequestCount(), 0u);
  EXPECT_FALSE(Requested(site, "/private/secret.json"));
  EXPECT_FALSE(Requested(site, "/private/socket"));  // a socket to the entry's own server
  EXPECT_FALSE(StoredPath(site.Url("/open.json")).empty());
  EXPECT_FALSE(StoredPath(site.Url("/hang.html")).empty());
  const std::string log = ReadAll(Companion(CompanionKind::Log));
  EXPECT_NE(log.find("could not run the scripts of " + site.Url("/hang.html")), std::string::npos) << log;
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_NE(host.problems[0].find("the scripts of 1 page could not be run"), std::string::npos);
}

bool FromBrowser(const testing_support::ReceivedRequest& request) {
  return request.Header("User-Agent").find("Chrome") != std::string::npos;
}

// robots.txt is known before any request of the browser reaches its host:
// for the entry's host and another one the page reaches, on a first crawl
// and on an update whose page is current (the crawl itself asks the site
// nothing before the browser does).
TEST_F(PageRenderingCrawl, WhatRobotsTxtDisallowsAPageScriptNeverFetches) {
  TestHttpServer site;
  TestHttpServer other("127.0.0.2");
  for (TestHttpServer* server : {&site, &other}) {
    server->Route("/robots.txt", Reply::Status(200, {{"Content-Type", "text/plain"}},
                                               "User-agent: *\nDisallow: /closed/\n"));
    server->Route("/open.json", Reply::Html("{}"));
    server->Route("/closed/data.json", Reply::Html("{}"));
  }
  const std::string otherBase = "http://127.0.0.2:" + std::to_string(other.Port()) + "/";
  site.Route("/index.html", Reply::Html("<html><body><script>"
                                        "for (const base of ['', '" +
                                        otherBase +
                                        "']) {"
                                        "  fetch(base + 'closed/data.json').catch(() => {});"
                                        "  fetch(base + 'open.json').catch(() => {});"
                                        "}</script></body></html>"));
  TEntry& entry = ScriptedEntry(site.Url("/index.html"));
  entry.External = 1;
  SetRenderOptions(entry, true, false);
  std::size_t seen[2] = {0, 0};
  for (const bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "first crawl");
    Crawl(!update);
    int i = 0;
    for (TestHttpServer* server : {&site, &other}) {
      SCOPED_TRACE(server->HostPort());
      const auto requests = server->Requests();
      ASSERT_GT(requests.size(), seen[i]);
      EXPECT_EQ(requests[seen[i]].path, "/robots.txt");
      bool browserGotOpen = false;
      for (std::size_t r = seen[i]; r < requests.size(); ++r) {
        EXPECT_NE(requests[r].path, "/closed/data.json");
        browserGotOpen = browserGotOpen || (requests[r].path == "/open.json" && FromBrowser(requests[r]));
      }
      // Held until the rules came, then let go.
      EXPECT_TRUE(browserGotOpen);
      seen[i++] = requests.size();
    }
  }
}

// The browser's requests in flight count against the host's connection
// limit like the crawl's own: with one connection per host, a script's six
// parallel fetches of slow answers reach the server one at a time.
TEST_F(PageRenderingCrawl, ThePagesRequestsKeepToTheConnectionsPerHost) {
  TestHttpServer site;
  site.Route("/index.html",
             Reply::Html("<html><body><script>"
                         "for (let i = 0; i < 6; ++i) fetch('data' + i + '.json').catch(() => {});"
                         "</script></body></html>"));
  for (int i = 0; i < 6; ++i) {
    // Slow, with no pause after its last byte: the client has it all when
    // the server is done.
    Reply slow =
        Reply::Raw("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: 300\r\n\r\n");
    slow.pieces[0].pauseMs = 60;
    site.Route(
        "/data" + std::to_string(i) + ".json",
        slow.Then(std::string(100, ' '), 60).Then(std::string(100, ' '), 60).Then(std::string(100, ' ')));
  }
  prefs_.MaxPerHost = 1;
  SetRenderOptions(ScriptedEntry(site.Url("/index.html")), true, false);
  Crawl(true);
  int fromBrowser = 0;
  for (const auto& request : site.Requests())
    fromBrowser += FromBrowser(request) && request.path.rfind("/data", 0) == 0;
  EXPECT_EQ(fromBrowser, 6);
  EXPECT_EQ(site.MostAnsweredAtOnce(), 1);
}

// A page whose script builds its menu from an answer only a log-in cookie
// gets (from the user's cookie file, so the browser has it only from the
// crawl): the browser carries it, so the menu's page is found.
TEST_F(PageRenderingCrawl, ThePagesScriptsCarryTheCrawlsCookies) {
  const std::string cookies = scratch_ / "cookies.txt";
  std::ofstream(cookies) << "# Netscape HTTP Cookie File\n"
                            "127.0.0.1\tFALSE\t/\tFALSE\t0\tmember\tyes\n"
                            "127.0.0.1\tFALSE\t/other/\tFALSE\t0\telsewhere\tno\n"
                            "127.0.0.2\tFALSE\t/\tFALSE\t0\tforeign\tno\n";
  CopyBounded(project_->CookieFile, cookies.c_str());
  TestHttpServer site;
  site.Route("/index.html", Reply::Html("<html><body><ul id='menu'></ul><script>"
                                        "fetch('members/menu.json').then(r => r.ok ? r.json() : [])"
                                        "  .then(items => items.forEach(href => {"
                                        "    const a = document.createElement('a'); a.href = href;"
                                        "    document.getElementById('menu').appendChild(a); }));"
                                        "</script></body></html>"));
  site.Route("/members/menu.json", [](const testing_support::ReceivedRequest& request) {
    return request.Header("Cookie").find("member=yes") != std::string::npos
               ? Reply::Status(200, {{"Content-Type", "application/json"}}, "[\"/members/page.html\"]")
               : Reply::Status(403);
  });
  site.Route("/members/page.html", Reply::Html("<p>members only</p>"));
  SetRenderOptions(ScriptedEntry(site.Url("/index.html")), true, false);
  Crawl(true);
  EXPECT_FALSE(StoredPath(site.Url("/members/page.html")).empty());
  bool browserSentIt = false;
  for (const auto& request : site.Requests()) {
    if (request.path != "/members/menu.json" ||
        request.Header("User-Agent").find("Chrome") == std::string::npos)
      continue;
    browserSentIt = true;
    // A cookie for another path stays off this request, as in the crawl's own.
    EXPECT_EQ(request.Header("Cookie"), "member=yes");
  }
  EXPECT_TRUE(browserSentIt);
}

// With a delay between requests to a host, the browser's requests keep to
// it alongside the crawl's: the server sees none closer than the pace.
TEST_F(PageRenderingCrawl, ThePagesRequestsKeepToTheHostsPace) {
  TestHttpServer site;
  site.Route("/index.html",
             Reply::Html("<html><body><script>"
                         "for (const name of ['a', 'b', 'c']) fetch(name + '.json').catch(() => {});"
                         "</script></body></html>"));
  for (const char* path : {"/a.json", "/b.json", "/c.json"}) site.Route(path, Reply::Html("{}"));
  prefs_.DelayMs = 600;
  SetRenderOptions(ScriptedEntry(site.Url("/index.html")), true, false);
  Crawl(true);
  const auto requests = site.Requests();
  int fromBrowser = 0;
  for (const auto& request : requests) fromBrowser += FromBrowser(request);
  EXPECT_GE(fromBrowser, 2);  // the page itself and what its script asked for
  for (std::size_t i = 1; i < requests.size(); ++i) {
    const auto gap =
        std::chrono::duration_cast<std::chrono::milliseconds>(requests[i].arrived - requests[i - 1].arrived);
    // Slack for a server thread that wakes late; half the pace still fails.
    EXPECT_GE(gap.count(), 400) << requests[i].path << " " << requests[i].Header("User-Agent");
  }
}

}  // namespace
}  // namespace qvl
