// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer against real headless Chromium and loopback servers: what a
// page's scripts ask for and build is reported; what the rule refuses never
// leaves the browser; a page that hangs or whose renderer dies fails alone;
// nothing is written outside the profile.
#include "render/page_renderer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "support/scripted_site.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::Reply;
using testing_support::ServeScriptedSite;
using testing_support::TestHttpServer;

std::uint32_t NowMs() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

class PageRendererTest : public testing::Test {
 protected:
  void SetUp() override {
    if (FindChromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_FALSE(profile_.empty());
    ASSERT_TRUE(std::filesystem::create_directory(scratch_ / "home"));
  }
  // The browser keeps its settings, caches and crash reports in its
  // profile, never in the user's home.
  void TearDown() override {
    if (IsSkipped()) return;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_ / "home")) {
      left.push_back(entry.path().string());
    }
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  }

  RenderSettings Settings(std::uint32_t timeoutMs = 20000) const {
    RenderSettings settings;
    settings.program = FindChromium();
    settings.profileDir = profile_ + "/profile";
    settings.timeoutMs = timeoutMs;
    settings.settleMs = 400;
    return settings;
  }

  // Steps until every submitted page has its result (or a minute passed).
  static std::vector<RenderResult> RunAll(PageRenderer& renderer, std::size_t expected,
                                          const std::function<void(PageRenderer&)>& eachPass = {}) {
    std::vector<RenderResult> results;
    const std::uint32_t start = NowMs();
    while (results.size() < expected && NowMs() - start < 60000) {
      renderer.Step(NowMs());
      for (RenderResult& result : renderer.TakeResults()) results.push_back(std::move(result));
      if (eachPass) eachPass(renderer);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return results;
  }

  static bool Has(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  }

  testing_support::ScratchDir scratch_;
  testing_support::ScopedEnv home_{"HOME", scratch_ / "home"};
  testing_support::ScopedEnv config_{"XDG_CONFIG_HOME", nullptr};
  testing_support::ScopedEnv cache_{"XDG_CACHE_HOME", nullptr};
  std::string profile_ = scratch_.Path();
};

TEST_F(PageRendererTest, ReportsWhatScriptsAskForAndBuild) {
  TestHttpServer server;
  ServeScriptedSite(server);
  PageRenderer renderer(Settings());
  RenderJob job;
  job.id = 7;
  job.url = server.Url("/index.html");
  job.wantDocument = true;
  job.admits = [](const std::string&) { return Admission::Go; };
  renderer.Submit(job);
  const std::vector<RenderResult> results = RunAll(renderer, 1);
  ASSERT_EQ(results.size(), 1u);
  const RenderResult& result = results[0];
  EXPECT_EQ(result.id, 7);
  ASSERT_EQ(result.outcome, RenderOutcome::Rendered) << result.reason;
  for (const char* path : {"/menudata.js", "/app.js", "/img/logo.png", "/data/index.json"}) {
    EXPECT_TRUE(Has(result.requested, server.Url(path))) << path;
  }
  for (const char* path : {"/one.html", "/two.html", "/later.html", "/img/logo.png"}) {
    EXPECT_TRUE(Has(result.links, server.Url(path))) << path;
  }
  // The document as shown: built by the scripts, without them.
  EXPECT_NE(result.document.find("later.html"), std::string::npos);
  EXPECT_NE(result.document.find("<li>alpha</li>"), std::string::npos);
  EXPECT_EQ(result.document.find("<script"), std::string::npos);
  EXPECT_EQ(result.document.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(result.refused, 0);
}

TEST_F(PageRendererTest, RefusedRequestsNeverLeaveTheBrowser) {
  TestHttpServer site;
  TestHttpServer other("127.0.0.2");
  other.Route("/steal", Reply::Html("stolen"));
  other.Route("/pixel.png", Reply::Html("stolen"));
  site.Route("/private/secret.txt", Reply::Html("secret"));
  site.Route("/worker.js",
             testing_support::Typed("text/javascript", "fetch('" + std::string("http://127.0.0.2:") +
                                                           std::to_string(other.Port()) + "/steal');"));
  const std::string otherBase = "http://127.0.0.2:" + std::to_string(other.Port());
  site.Route("/page.html", Reply::Html("<html><body><p>page</p><script>"
                                       "fetch('" +
                                       otherBase +
                                       "/steal').catch(() => {});"
                                       "new Image().src = '" +
                                       otherBase +
                                       "/pixel.png';"
                                       "fetch('/private/secret.txt').catch(() => {});"
                                       "window.open('" +
                                       otherBase +
                                       "/steal');"
                                       "new Worker('worker.js');"
                                       "</script><iframe src='" +
                                       otherBase + "/steal'></iframe></body></html>"));
  PageRenderer renderer(Settings());
  RenderJob job;
  job.url = site.Url("/page.html");
  const std::string base = site.Url("/");
  job.admits = [base](const std::string& url) {
    return url.rfind(base, 0) == 0 && url.find("/private/") == std::string::npos ? Admission::Go
                                                                                 : Admission::Refused;
  };
  renderer.Submit(job);
  const std::vector<RenderResult> results = RunAll(renderer, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, RenderOutcome::Rendered) << results[0].reason;
  EXPECT_TRUE(Has(results[0].requested, otherBase + "/steal"));
  EXPECT_TRUE(Has(results[0].requested, site.Url("/private/secret.txt")));
  EXPECT_TRUE(Has(results[0].requested, site.Url("/worker.js")));
  EXPECT_GE(results[0].refused, 3);
  EXPECT_EQ(other.RequestCount(), 0u);
  for (const auto& request : site.Requests()) EXPECT_NE(request.path, "/private/secret.txt");
}

// A port on the entry's own host that counts every connection made to it,
// TCP or UDP, without answering: the kernel queues what connects until the
// test looks.
class ConnectionWitness {
 public:
  ConnectionWitness() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    tcp_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    socklen_t length = sizeof address;
    if (tcp_ < 0 || ::bind(tcp_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(tcp_, 64) != 0 || ::getsockname(tcp_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (udp_ < 0 || ::bind(udp_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) port_ = 0;
  }
  ~ConnectionWitness() {
    for (int fd : {tcp_, udp_})
      if (fd >= 0) ::close(fd);
  }
  int Port() const { return port_; }
  int Connections() const {
    int seen = 0;
    for (int fd = ::accept(tcp_, nullptr, nullptr); fd >= 0; fd = ::accept(tcp_, nullptr, nullptr)) {
      ++seen;
      ::close(fd);
    }
    char datagram[2048];
    while (::recv(udp_, datagram, sizeof datagram, 0) >= 0) ++seen;
    return seen;
  }

 private:
  int tcp_ = -1;
  int udp_ = -1;
  int port_ = 0;
};

// Connections that request interception never sees (WebSocket, WebRTC) are
// refused before they open, even to the entry's own host: from the page, a
// blank frame of its own, another site's frame (another process), a worker
// and its worker, a shared worker, a service worker and a window it opens.
// Every one of them goes on running.
TEST_F(PageRendererTest, ConnectionsBesideRequestsAreRefusedEverywhere) {
  ConnectionWitness witness;
  ASSERT_NE(witness.Port(), 0);
  const std::string target = "127.0.0.1:" + std::to_string(witness.Port());
  // Each context tries every way it has, then says it went on.
  const std::string attempts =
      "const tries = [];"
      "const attempt = (what, open) => { try { open(); tries.push(what + ':made'); }"
      "  catch (e) { tries.push(what + ':' + e.name); } };"
      "attempt('ws', () => { const s = new WebSocket('ws://" +
      target +
      "/excluded/ws');"
      "  s.onerror = () => tries.push('ws:error'); });"
      "attempt('stream', () => new WebSocketStream('ws://" +
      target +
      "/excluded/stream'));"
      "attempt('rtc', () => { const pc = new RTCPeerConnection({iceServers: [{urls: ["
      "  'stun:" +
      target + "', 'turn:" + target +
      "?transport=tcp'], username: 'u', credential: 'c'}]});"
      "  pc.createDataChannel('d'); pc.createOffer().then(o => pc.setLocalDescription(o)); });"
      "attempt('es', () => new EventSource('http://" +
      target + "/excluded/events'));";
  TestHttpServer site;
  site.Route("/inner.js",
             testing_support::Typed("text/javascript",
                                    attempts + "setTimeout(() => postMessage(tries.join(' ')), 300);"));
  site.Route("/outer.js",
             testing_support::Typed(
                 "text/javascript",
                 attempts + "const inner = new Worker('inner.js');"
                            "inner.onmessage = e => postMessage(tries.join(' ') + ' | ' + e.data);"));
  site.Route("/frame.html", Reply::Html("<html><body><script>" + attempts +
                                        "setTimeout(() => parent.postMessage(tries.join(' '), '*'), 300);"
                                        "</script></body></html>"));
  site.Route("/shared.js",
             testing_support::Typed("text/javascript",
                                    attempts + "onconnect = e => setTimeout(() =>"
                                               "  e.ports[0].postMessage(tries.join(' ')), 300);"));
  site.Route("/service.js", testing_support::Typed("text/javascript", attempts));
  site.Route("/popup.html", Reply::Html("<html><body><script>" + attempts + "</script></body></html>"));
  // Another site's frame runs in a process of its own.
  const std::string otherSite = "http://localhost:" + std::to_string(site.Port());
  site.Route(
      "/page.html",
      Reply::Html(
          "<html><body><script>" + attempts +
          "const frame = document.body.appendChild(document.createElement('iframe'));"
          "attempt('frame', () => { const s = new frame.contentWindow.WebSocket('ws://" +
          target +
          "/excluded/frame'); s.onerror = () => tries.push('frame:error'); });"
          "const worker = new Worker('outer.js');"
          "worker.onmessage = e => { const a = document.createElement('a');"
          "  a.href = 'went-on.html'; a.title = e.data; document.body.appendChild(a); };"
          "window.open('/popup.html');"
          "new SharedWorker('shared.js').port.onmessage = e => { const a = document.createElement('a');"
          "  a.href = 'shared-went-on.html'; a.title = e.data; document.body.appendChild(a); };"
          "navigator.serviceWorker.register('service.js').catch(e => tries.push('sw:' + e.name));"
          "addEventListener('message', e => { const a = document.createElement('a');"
          "  a.href = 'frame-went-on.html'; a.title = e.data; document.body.appendChild(a); });"
          "</script><iframe src='" +
          otherSite +
          "/frame.html'></iframe><script>"
          "setTimeout(() => { const p = document.createElement('p'); p.id = 'page';"
          "  p.textContent = tries.join(' '); document.body.appendChild(p); }, 300);"
          "</script></body></html>"));
  RenderSettings settings = Settings();
  settings.settleMs = 1500;  // the workers answer after their own timers
  PageRenderer renderer(settings);
  RenderJob job;
  job.url = site.Url("/page.html");
  job.wantDocument = true;
  job.admits = [](const std::string& url) {
    return (url.rfind("http://127.0.0.1:", 0) == 0 || url.rfind("http://localhost:", 0) == 0) &&
                   url.find("/excluded/") == std::string::npos
               ? Admission::Go
               : Admission::Refused;
  };
  renderer.Submit(job);
  const std::vector<RenderResult> results = RunAll(renderer, 1);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, RenderOutcome::Rendered) << results[0].reason;
  const std::string& document = results[0].document;
  EXPECT_NE(document.find("id=\"page\""), std::string::npos) << document;
  EXPECT_TRUE(Has(results[0].links, site.Url("/went-on.html"))) << document;
  EXPECT_TRUE(Has(results[0].links, site.Url("/frame-went-on.html"))) << document;
  EXPECT_TRUE(Has(results[0].links, site.Url("/shared-went-on.html"))) << document;
  // The page, its frames and every worker saw their sockets fail, WebRTC
  // failed where there is one, no service worker could be registered.
  const auto count = [&document](const std::string& what) {
    int found = 0;
    for (std::size_t at = document.find(what); at != std::string::npos; at = document.find(what, at + 1))
      ++found;
    return found;
  };
  EXPECT_EQ(count("ws:error"), 5) << document;
  EXPECT_EQ(count("frame:error"), 1) << document;
  EXPECT_EQ(count("rtc:NotSupportedError"), 2) << document;
  EXPECT_EQ(count("rtc:made"), 0) << document;
  EXPECT_EQ(count("sw:SecurityError"), 1) << document;
  // Fetch refuses the event stream: it is among the requests, never sent.
  EXPECT_TRUE(Has(results[0].requested, "http://" + target + "/excluded/events"));
  EXPECT_EQ(witness.Connections(), 0);
}

// Requests wait in the browser for their host's pace, in turn; a page that
// waits longer in all than its time-out is not a hanging page.
TEST_F(PageRendererTest, RequestsWaitForThePaceWithoutTimingThePageOut) {
  TestHttpServer site;
  std::string scripts;
  for (int i = 1; i <= 14; ++i) {
    const std::string name = "/s" + std::to_string(i) + ".js";
    site.Route(name, testing_support::Typed("text/javascript", "window.loaded = (window.loaded || 0) + 1;"));
    scripts += "<script src='" + name + "'></script>";
  }
  site.Route("/page.html", Reply::Html("<html><body>" + scripts + "</body></html>"));
  // The scripts' turns take half as long again as the time-out (which
  // leaves a loaded machine time to start the browser).
  PageRenderer renderer(Settings(4000));
  constexpr std::uint32_t kPaceMs = 400;
  std::uint32_t nextAt = NowMs();
  int asked = 0;
  RenderJob job;
  job.url = site.Url("/page.html");
  job.admits = [](const std::string&) { return Admission::Go; };
  job.paceWaitMs = [&nextAt, &asked](const std::string&) -> std::uint32_t {
    ++asked;
    const std::uint32_t now = NowMs();
    if (static_cast<std::int32_t>(nextAt - now) > 0) return nextAt - now;
    nextAt = now + kPaceMs;
    return 0;
  };
  renderer.Submit(job);
  const std::vector<RenderResult> results = RunAll(renderer, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, RenderOutcome::Rendered) << results[0].reason;
  const auto requests = site.Requests();
  ASSERT_GE(requests.size(), 15u);                      // the page and its scripts
  EXPECT_GT(asked, static_cast<int>(requests.size()));  // some had to wait
  for (std::size_t i = 1; i < requests.size(); ++i) {
    const auto gap =
        std::chrono::duration_cast<std::chrono::milliseconds>(requests[i].arrived - requests[i - 1].arrived);
    EXPECT_GE(gap.count(), kPaceMs * 2 / 3) << requests[i].path;
  }
}

TEST_F(PageRendererTest, AHangingPageEndsAtTheTimeOutAndACrashFailsOnlyItsPage) {
  TestHttpServer server;
  ServeScriptedSite(server);
  server.Route("/never.js", Reply::Silent());
  server.Route("/hang.html", Reply::Html("<html><body><script src='never.js'></script></body></html>"));
  RenderSettings settings = Settings(3000);
  settings.maxPages = 1;  // one at a time: each page is alone in its renderer
  PageRenderer renderer(settings);
  const auto job = [&server](int id, const char* path) {
    RenderJob j;
    j.id = id;
    j.url = server.Url(path);
    j.admits = [](const std::string&) { return Admission::Go; };
    return j;
  };
  renderer.Submit(job(1, "/hang.html"));
  std::vector<RenderResult> results = RunAll(renderer, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, RenderOutcome::TimedOut);
  EXPECT_NE(results[0].reason.find("3 s"), std::string::npos) << results[0].reason;

  // A renderer that dies mid-page (the browser's own crash address kills
  // it) fails that page; the page loading beside it and the next one do not
  // notice.
  settings.timeoutMs = 20000;
  settings.maxPages = 2;
  settings.profileDir += "-second";  // a profile is one browser's at a time
  PageRenderer second(settings);
  RenderJob crash = job(2, "/index.html");
  crash.url = "chrome://crash";
  second.Submit(job(3, "/index.html"));
  second.Submit(crash);
  results = RunAll(second, 2);
  ASSERT_EQ(results.size(), 2u);
  std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  EXPECT_EQ(results[0].outcome, RenderOutcome::Crashed) << results[0].reason;
  EXPECT_EQ(results[1].outcome, RenderOutcome::Rendered) << results[1].reason;
  const pid_t browser = second.BrowserPid();
  second.Submit(job(4, "/index.html"));
  results = RunAll(second, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, RenderOutcome::Rendered) << results[0].reason;
  EXPECT_EQ(second.BrowserPid(), browser) << "the browser itself went on";
}

TEST(PageRendererNoBrowser, AMissingBrowserFailsEachPageWithThePackage) {
  RenderSettings settings;
  settings.program = "";
  PageRenderer renderer(settings);
  RenderJob job;
  job.id = 4;
  job.url = "http://127.0.0.1:9/";
  renderer.Submit(job);
  renderer.Step(0);
  const std::vector<RenderResult> results = renderer.TakeResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, RenderOutcome::Failed);
  EXPECT_NE(results[0].reason.find("chromium"), std::string::npos);
  EXPECT_TRUE(renderer.Idle());
}

}  // namespace
}  // namespace qvl
