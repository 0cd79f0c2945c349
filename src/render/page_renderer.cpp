// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/page_renderer.h"

#include <unistd.h>

// The browser's messages are outside input: they are parsed without
// exceptions and read only through the checks below.
#define JSON_NOEXCEPTION 1
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "render/connection_guard.h"
#include "render/render_script.h"

namespace qvl {

using Json = nlohmann::json;

namespace {

// Quiet after the last request before a loaded page's document is read;
// a page that never goes quiet is read after kMostSettles settle times.
constexpr std::uint32_t kQuietMs = 300;
constexpr std::uint32_t kMostSettles = 4;
// A browser that does not answer a page's closing in this time is ended.
constexpr std::uint32_t kCloseWaitMs = 5000;
constexpr int kMostFailedStarts = 2;
// A page asking for more addresses than this is asking for too many: the
// rest are refused without being recorded.
constexpr std::size_t kMostRequests = 20000;
// The loading events say when an answer is in and its connection free; no
// bodies are kept for them.
constexpr const char kNetworkEnable[] = R"({"maxTotalBufferSize":0,"maxResourceBufferSize":0})";
// Every request of a target is held until the rule of its page admits it.
constexpr const char kHoldEveryRequest[] = R"({"patterns":[{"urlPattern":"*","requestStage":"Request"}]})";

// The targets a target opens (frames, workers) are attached paused, so each
// is guarded before it runs; filter, when given, is the JSON list of the
// target types to attach.
std::string AutoAttachPaused(std::string_view filter = {}) {
  std::string params = R"({"autoAttach":true,"waitForDebuggerOnStart":true,"flatten":true)";
  if (!filter.empty()) params.append(R"(,"filter":)").append(filter);
  return params + "}";
}

bool Reached(std::uint32_t nowMs, std::uint32_t atMs) { return static_cast<std::int32_t>(nowMs - atMs) >= 0; }

std::uint32_t Until(std::uint32_t nowMs, std::uint32_t atMs) {
  return Reached(nowMs, atMs) ? 1 : atMs - nowMs;
}

std::string StringAt(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

const Json& ObjectAt(const Json& object, const char* key) {
  static const Json kNone = Json::object();
  if (!object.is_object()) return kNone;
  const auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : kNone;
}

std::string Text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool IsWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The icon a browser asks every server for on its own, when the page names
// none: not something the page needs (an icon it names is among its links).
bool IsBrowsersOwnRequest(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::size_t path = url.find('/', scheme + 3);
  return path != std::string::npos && url.compare(path, std::string::npos, "/favicon.ico") == 0;
}

const std::string& GuardOnNewDocument() {
  static const std::string kParams = "{\"source\":" + Text(Json(kConnectionGuardScript)) + "}";
  return kParams;
}

}  // namespace

enum class PageRenderer::Purpose { Create, Attach, Setup, Cookies, Navigate, Read, Close, Child, Guard };

struct PageRenderer::Page {
  int number = 0;
  RenderJob job;
  RenderResult result;
  std::string targetId;
  std::string session;
  std::set<std::string> children;  // sessions of its workers and frames
  std::set<std::string> seen;      // requested addresses, once each
  std::uint32_t deadlineMs = 0;
  std::uint32_t loadMs = 0;
  std::uint32_t lastRequestMs = 0;
  std::uint32_t closeByMs = 0;
  bool loaded = false;
  bool navigating = false;
  bool reading = false;
  bool finished = false;  // result given; only its closing is awaited
  int setupLeft = 0;
};

PageRenderer::PageRenderer(RenderSettings settings) : settings_(std::move(settings)) {}

PageRenderer::~PageRenderer() {
  pipe_.Stop();
  EndUses(0);
  RemoveChromiumSingleton(settings_.profileDir);
}

bool PageRenderer::EnsureBrowser(std::string* why) {
  if (pipe_.Running()) return true;
  if (failedStarts_ >= kMostFailedStarts) {
    *why = lastStartProblem_;
    return false;
  }
  if (settings_.program.empty()) {
    *why = std::string("Chromium is not installed (Debian package ") + kChromiumPackage + ")";
    return false;
  }
  if (!pipe_.Start(ChromiumArguments(settings_), ChromiumEnvironment(settings_), why)) {
    failedStarts_ = kMostFailedStarts;
    lastStartProblem_ = *why;
    return false;
  }
  // A second fence for what no page's own session sees (a window a script
  // opens, say): every request of the whole browser is held as well, and
  // goes on only when the rule of some page being loaded admits it.
  SendCommand("Fetch.enable", kHoldEveryRequest, "", 0, Purpose::Child);
  SendCommand("Browser.setDownloadBehavior", R"({"behavior":"deny"})", "", 0, Purpose::Child);
  SendCommand("Target.setAutoAttach",
              AutoAttachPaused(R"([{"type":"shared_worker"},{"type":"service_worker"}])"), "", 0,
              Purpose::Child);
  return true;
}

Admission PageRenderer::AnyPageAdmits(const std::string& url) const {
  Admission answer = Admission::Refused;
  for (const auto& [number, page] : pages_) {
    if (page->finished || !page->job.admits) continue;
    const Admission one = page->job.admits(url);
    if (one == Admission::Go) return one;
    if (one == Admission::Later) answer = one;
  }
  return answer;
}

int PageRenderer::SendCommand(const std::string& method, const std::string& paramsJson,
                              const std::string& session, int page, Purpose purpose) {
  const int id = nextCommand_++;
  std::string message =
      "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + paramsJson;
  if (!session.empty()) message += ",\"sessionId\":" + Text(Json(session));
  message += "}";
  // Answers to the steps a page does not wait for are not awaited.
  if (purpose != Purpose::Child) pending_[id] = Pending{page, purpose, session};
  pipe_.Send(message);
  return id;
}

void PageRenderer::StartPage(RenderJob job, std::uint32_t nowMs) {
  auto page = std::make_unique<Page>();
  page->number = nextPage_++;
  page->result.id = job.id;
  page->job = std::move(job);
  page->deadlineMs = nowMs + settings_.timeoutMs;
  const int number = page->number;
  pages_[number] = std::move(page);
  // A blank page first: the rule must be in force before the page's first request.
  SendCommand("Target.createTarget", R"({"url":"about:blank"})", "", number, Purpose::Create);
}

void PageRenderer::Step(std::uint32_t nowMs) {
  if (pipe_.Running()) {
    pipe_.Flush();
    std::vector<std::string> messages;
    const PipeRead read = pipe_.Read(messages);
    for (const std::string& message : messages) OnMessage(message, nowMs);
    if (read == PipeRead::Closed) BrowserEnded("Chromium ended while the page loaded");
  }
  CheckTimes(nowMs);
  ReleaseHeld(nowMs);
  while (!waiting_.empty() && static_cast<int>(pages_.size()) < std::max(1, settings_.maxPages)) {
    std::string why;
    if (!EnsureBrowser(&why)) {
      RenderResult result;
      result.id = waiting_.front().id;
      result.reason = why;
      results_.push_back(std::move(result));
      waiting_.pop_front();
      continue;
    }
    StartPage(std::move(waiting_.front()), nowMs);
    waiting_.pop_front();
  }
  pipe_.Flush();
}

void PageRenderer::OnMessage(const std::string& text, std::uint32_t nowMs) {
  const Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return;
  answeredSinceStart_ = true;
  const auto id = message.find("id");
  if (id != message.end() && id->is_number_integer()) {
    const auto pending = pending_.find(id->get<int>());
    if (pending == pending_.end()) return;
    const Pending what = pending->second;
    pending_.erase(pending);
    OnAnswer(what, message, nowMs);
    return;
  }
  OnEvent(StringAt(message, "method"), StringAt(message, "sessionId"), message, nowMs);
}

void PageRenderer::OnAnswer(const Pending& pending, const Json& message, std::uint32_t nowMs) {
  const Json& result = ObjectAt(message, "result");
  const std::string error = StringAt(ObjectAt(message, "error"), "message");
  // A frame or worker runs only once its guard is in; one whose guard
  // failed stays held, unrun, until its page or the browser is closed.
  const bool guarded = error.empty() && ObjectAt(result, "exceptionDetails").empty();
  if (pending.purpose == Purpose::Guard && pending.page == 0) {
    if (guarded) SendCommand("Runtime.runIfWaitingForDebugger", "{}", pending.session, 0, Purpose::Child);
    return;
  }
  const auto found = pages_.find(pending.page);
  if (found == pages_.end()) return;
  Page& page = *found->second;
  if (page.finished && pending.purpose != Purpose::Close) {
    // Given up before the browser had opened it: close what it opened.
    if (pending.purpose == Purpose::Create && !StringAt(result, "targetId").empty()) {
      page.targetId = StringAt(result, "targetId");
      SendCommand("Target.closeTarget", "{\"targetId\":" + Text(Json(page.targetId)) + "}", "", page.number,
                  Purpose::Close);
    } else if (pending.purpose == Purpose::Create) {
      pages_.erase(found);
    }
    return;
  }
  switch (pending.purpose) {
    case Purpose::Create:
      page.targetId = StringAt(result, "targetId");
      if (page.targetId.empty())
        return Finish(page, RenderOutcome::Failed, "no page could be opened: " + error);
      SendCommand("Target.attachToTarget",
                  "{\"targetId\":" + Text(Json(page.targetId)) + ",\"flatten\":true}", "", page.number,
                  Purpose::Attach);
      return;
    case Purpose::Attach:
      return Attached(page, result, error);
    case Purpose::Cookies:
    case Purpose::Setup:
      // A page that cannot be held or guarded is not loaded at all; one
      // whose cookies the browser refused loads without them.
      if (!error.empty() && pending.purpose == Purpose::Setup)
        return Finish(page, RenderOutcome::Failed, "the page could not be prepared: " + error);
      if (--page.setupLeft > 0 || page.navigating || page.finished) return;
      page.navigating = true;
      SendCommand("Page.navigate", "{\"url\":" + Text(Json(page.job.url)) + "}", page.session, page.number,
                  Purpose::Navigate);
      return;
    case Purpose::Navigate: {
      const std::string failed = StringAt(result, "errorText");
      // Aborted is also what a renderer dying at once reports first: its
      // crash, or the page's own next navigation, says more.
      if (failed == "net::ERR_ABORTED") return;
      if (!failed.empty() || !error.empty()) {
        Finish(page, RenderOutcome::Failed, "the page did not load: " + (failed.empty() ? error : failed));
      }
      return;
    }
    case Purpose::Read:
      return TakeDocument(page, result, error);
    case Purpose::Close:
      // Its loads end with it: until then what it has in flight still
      // holds its hosts' connections.
      EndUses(page.number);
      pages_.erase(found);
      failedStarts_ = 0;  // the browser works here
      shownSinceStart_ = true;
      static_cast<void>(nowMs);
      return;
    case Purpose::Guard:
      if (guarded)
        SendCommand("Runtime.runIfWaitingForDebugger", "{}", pending.session, page.number, Purpose::Child);
      return;
    case Purpose::Child:
      return;
  }
}

// Attached: the page is held at every request and guarded before it loads.
void PageRenderer::Attached(Page& page, const Json& result, const std::string& error) {
  page.session = StringAt(result, "sessionId");
  if (page.session.empty())
    return Finish(page, RenderOutcome::Failed, "the page could not be driven: " + error);
  const std::string autoAttach = AutoAttachPaused();
  const char* setup[][2] = {
      {"Fetch.enable", kHoldEveryRequest},
      {"Network.enable", kNetworkEnable},
      {"Page.enable", "{}"},
      {"Inspector.enable", "{}"},
      {"Page.addScriptToEvaluateOnNewDocument", GuardOnNewDocument().c_str()},
      {"Target.setAutoAttach", autoAttach.c_str()},
  };
  page.setupLeft = static_cast<int>(std::size(setup));
  for (const auto& command : setup)
    SendCommand(command[0], command[1], page.session, page.number, Purpose::Setup);
  if (!page.job.cookies.empty()) {
    ++page.setupLeft;
    SetCookies(page);
  }
}

// The page's links and document as its scripts left them.
void PageRenderer::TakeDocument(Page& page, const Json& result, const std::string& error) {
  const Json& value = ObjectAt(ObjectAt(result, "result"), "value");
  const auto links = value.find("links");
  if (links != value.end() && links->is_array()) {
    for (const Json& link : *links)
      if (link.is_string()) page.result.links.push_back(link.get<std::string>());
  }
  if (page.job.wantDocument) page.result.document = StringAt(value, "html");
  if (!value.is_object() || value.empty()) {
    const std::string thrown =
        StringAt(ObjectAt(ObjectAt(result, "exceptionDetails"), "exception"), "description");
    return Finish(page, RenderOutcome::Failed,
                  "the document could not be read: " + (thrown.empty() ? error : thrown));
  }
  Finish(page, RenderOutcome::Rendered, "");
}

PageRenderer::Page* PageRenderer::PageOfSession(const std::string& session) {
  // The browser's own session is no page's, even before a page has its own.
  if (session.empty()) return nullptr;
  for (auto& [number, page] : pages_) {
    if (page->session == session || page->children.count(session) != 0) return page.get();
  }
  return nullptr;
}

void PageRenderer::OnEvent(const std::string& method, const std::string& session, const Json& message,
                           std::uint32_t nowMs) {
  const Json& params = ObjectAt(message, "params");
  // A page's own session ends on the browser's.
  Page* page = PageOfSession(
      method == "Target.detachedFromTarget" && session.empty() ? StringAt(params, "sessionId") : session);
  if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
    EndUse(session + '\n' + StringAt(params, "requestId"));
    return;
  }
  if (method == "Fetch.requestPaused") {
    Held held;
    held.session = session;
    held.requestId = Text(Json(StringAt(params, "requestId")));
    held.networkId = StringAt(params, "networkId");
    held.url = StringAt(ObjectAt(params, "request"), "url");
    // A request of a page already given up is refused too: nothing goes
    // out unchecked.
    const bool live = page != nullptr && !page->finished;
    if (!session.empty() && !live) return Answer(held, false);
    if (live) {
      held.page = page->number;
      const bool tooMany = page->seen.size() >= kMostRequests;
      if (!tooMany && !IsBrowsersOwnRequest(held.url) && page->seen.insert(held.url).second)
        page->result.requested.push_back(held.url);
      page->lastRequestMs = nowMs;
      if (tooMany) {
        ++page->result.refused;
        return Answer(held, false);
      }
    }
    // The same network id again is a redirect: the answer that named it is in.
    if (!held.networkId.empty()) EndUse(session + '\n' + held.networkId);
    if (Settle(held, nowMs)) return;
    held.waited = true;
    held_.push_back(std::move(held));
    return;
  }
  if (method == "Target.attachedToTarget") {
    const std::string child = StringAt(params, "sessionId");
    const std::string type = StringAt(ObjectAt(params, "targetInfo"), "type");
    // Shared and service workers belong to no page: the browser's session
    // attaches them, and they and their own workers are guarded alike.
    const bool loose = (session.empty() && (type == "shared_worker" || type == "service_worker")) ||
                       (!session.empty() && looseWorkers_.count(session) != 0);
    if (child.empty() || (page == nullptr && !loose)) return;
    if (page != nullptr) page->children.insert(child);
    if (page == nullptr) looseWorkers_.insert(child);
    GuardChild(child, type, page != nullptr ? page->number : 0);
    return;
  }
  if (method == "Target.detachedFromTarget" && session.empty())
    looseWorkers_.erase(StringAt(params, "sessionId"));
  if (page == nullptr || page->finished) return;
  if (method == "Page.loadEventFired" && session == page->session) {
    page->loaded = true;
    page->loadMs = nowMs;
  } else if (method == "Inspector.targetCrashed" && session == page->session) {
    Finish(*page, RenderOutcome::Crashed, "the page's renderer crashed");
  } else if (method == "Target.detachedFromTarget" && StringAt(params, "sessionId") == page->session) {
    Finish(*page, RenderOutcome::Crashed, "the page's renderer went away");
  }
}

void PageRenderer::GuardChild(const std::string& child, const std::string& type, int page) {
  // The worker or frame waits until its requests are held like the page's.
  if (page != 0) {
    SendCommand("Fetch.enable", kHoldEveryRequest, child, page, Purpose::Child);
    SendCommand("Network.enable", kNetworkEnable, child, page, Purpose::Child);
  }
  SendCommand("Target.setAutoAttach", AutoAttachPaused(), child, page, Purpose::Child);
  // A frame of another process gets the guard for the documents it will
  // load; a worker has its one scope, which is guarded before its script.
  if (type == "iframe") {
    SendCommand("Page.enable", "{}", child, page, Purpose::Child);
    SendCommand("Page.addScriptToEvaluateOnNewDocument", GuardOnNewDocument(), child, page, Purpose::Guard);
  } else {
    SendCommand("Runtime.evaluate", "{\"expression\":" + Text(Json(kConnectionGuardScript)) + "}", child,
                page, Purpose::Guard);
  }
}

void PageRenderer::SetCookies(const Page& page) {
  const std::size_t scheme = page.job.url.find("://");
  const std::string origin =
      scheme == std::string::npos ? page.job.url : page.job.url.substr(0, page.job.url.find('/', scheme + 3));
  Json cookies = Json::array();
  for (const Cookie& cookie : page.job.cookies) {
    const std::string path = cookie.path.empty() ? "/" : cookie.path;
    // The page's origin gives the cookie its scheme and port; a host-only
    // cookie takes its host from it too.
    Json one = {{"name", cookie.name}, {"value", cookie.value},   {"url", origin + path},
                {"path", path},        {"secure", cookie.secure}, {"httpOnly", cookie.httpOnly}};
    if (!cookie.hostOnly) one["domain"] = "." + cookie.domain;
    if (cookie.expires > 0) one["expires"] = static_cast<double>(cookie.expires);
    cookies.push_back(std::move(one));
  }
  SendCommand("Network.setCookies", "{\"cookies\":" + Text(cookies) + "}", page.session, page.number,
              Purpose::Cookies);
}

bool PageRenderer::HoldsRequests(int page) const {
  for (const Held& held : held_) {
    if (held.page == page) return true;
  }
  return false;
}

Admission PageRenderer::AdmissionOf(const Held& held) const {
  if (!IsWebAddress(held.url)) return Admission::Refused;
  if (held.page == 0) return AnyPageAdmits(held.url);
  const Page& page = *pages_.at(held.page);
  return page.job.admits ? page.job.admits(held.url) : Admission::Refused;
}

void PageRenderer::Answer(const Held& held, bool go) {
  SendCommand(go ? "Fetch.continueRequest" : "Fetch.failRequest",
              go ? "{\"requestId\":" + held.requestId + "}"
                 : "{\"requestId\":" + held.requestId + ",\"errorReason\":\"BlockedByClient\"}",
              held.session, held.page, Purpose::Child);
}

bool PageRenderer::Settle(Held& held, std::uint32_t nowMs) {
  Page* page = nullptr;
  if (held.page != 0) {
    const auto found = pages_.find(held.page);
    // A given-up page's held requests are refused, never sent late.
    if (found == pages_.end() || found->second->finished) {
      Answer(held, false);
      return true;
    }
    page = found->second.get();
  }
  if (held.paced && !Reached(nowMs, held.atMs)) return false;
  const Admission admission = AdmissionOf(held);
  if (admission == Admission::Later) return false;
  if (admission == Admission::Refused) {
    if (page != nullptr) ++page->result.refused;
    Answer(held, false);
    return true;
  }
  // Only a page's own sessions report when an answer is in; the browser's
  // session does not, so what it holds cannot be counted.
  const bool counted =
      page != nullptr && !held.networkId.empty() && settings_.takeHostUse && settings_.endHostUse;
  if (counted && !settings_.takeHostUse(held.url)) return false;
  if (page != nullptr && page->job.paceWaitMs) {
    const std::uint32_t wait = page->job.paceWaitMs(held.url);
    if (wait > 0) {
      // The connection is not kept idle through the wait.
      if (counted) settings_.endHostUse(held.url);
      held.paced = true;
      held.atMs = nowMs + wait;
      return false;
    }
  }
  if (counted) uses_[held.session + '\n' + held.networkId] = Use{held.page, held.url};
  if (page != nullptr && held.waited) {
    page->lastRequestMs = nowMs;
    // Waiting for an answer, a connection or the pace is not hanging: the
    // page's time-out counts from the last request it let go.
    if (Reached(nowMs + settings_.timeoutMs, page->deadlineMs))
      page->deadlineMs = nowMs + settings_.timeoutMs;
  }
  Answer(held, true);
  return true;
}

void PageRenderer::ReleaseHeld(std::uint32_t nowMs) {
  for (auto it = held_.begin(); it != held_.end();) {
    if (Settle(*it, nowMs)) {
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
}

void PageRenderer::EndUse(const std::string& key) {
  const auto found = uses_.find(key);
  if (found == uses_.end()) return;
  const std::string url = found->second.url;
  uses_.erase(found);
  settings_.endHostUse(url);
}

void PageRenderer::EndUses(int page) {
  for (auto it = uses_.begin(); it != uses_.end();) {
    if (page != 0 && it->second.page != page) {
      ++it;
      continue;
    }
    const std::string url = it->second.url;
    it = uses_.erase(it);
    settings_.endHostUse(url);
  }
}

void PageRenderer::ReadDocument(Page& page) {
  page.reading = true;
  const std::string expression =
      std::string("(") + kReadDocumentScript + ")(" + (page.job.wantDocument ? "true" : "false") + ")";
  SendCommand("Runtime.evaluate", "{\"expression\":" + Text(Json(expression)) + ",\"returnByValue\":true}",
              page.session, page.number, Purpose::Read);
}

void PageRenderer::Finish(Page& page, RenderOutcome outcome, const std::string& reason) {
  if (page.finished) return;
  page.finished = true;
  page.result.outcome = outcome;
  page.result.reason = reason;
  results_.push_back(std::move(page.result));
  page.result = RenderResult{};
  if (page.targetId.empty()) {
    // Nothing was opened: the page is done as soon as its creation answers.
    page.closeByMs = page.deadlineMs;
    return;
  }
  page.closeByMs = 0;
  SendCommand("Target.closeTarget", "{\"targetId\":" + Text(Json(page.targetId)) + "}", "", page.number,
              Purpose::Close);
}

bool PageRenderer::AwaitsAnswer(int page) const {
  for (const auto& [id, pending] : pending_) {
    if (pending.page == page) return true;
  }
  return false;
}

void PageRenderer::CheckTimes(std::uint32_t nowMs) {
  bool hung = false;
  std::vector<int> done;
  for (auto& [number, entry] : pages_) {
    Page& page = *entry;
    if (page.finished) {
      if (page.closeByMs == 0) page.closeByMs = nowMs + kCloseWaitMs;
      if (page.targetId.empty() && !AwaitsAnswer(number)) done.push_back(number);
      if (Reached(nowMs, page.closeByMs)) hung = true;
      continue;
    }
    if (Reached(nowMs, page.deadlineMs)) {
      Finish(page, RenderOutcome::TimedOut,
             "the page did not finish loading within " + std::to_string(settings_.timeoutMs / 1000) + " s");
      continue;
    }
    if (page.loaded && !page.reading && Reached(nowMs, page.loadMs + settings_.settleMs) &&
        ((Reached(nowMs, page.lastRequestMs + kQuietMs) && !HoldsRequests(number)) ||
         Reached(nowMs, page.loadMs + kMostSettles * settings_.settleMs))) {
      ReadDocument(page);
    }
  }
  for (int number : done) pages_.erase(number);
  // A browser that cannot close a page is not trusted with the next one.
  if (hung) BrowserEnded("Chromium stopped answering");
}

void PageRenderer::BrowserEnded(const std::string& why) {
  // Died before a word: most often a sandbox the system does not allow. Its
  // pages wait for a start without it.
  const bool retryUnsandboxed =
      pipe_.Running() && !answeredSinceStart_ && settings_.sandbox && ::geteuid() != 0;
  // A browser that ends before it has shown a page cannot run here: after
  // a second such start the waiting pages fail at once.
  if (retryUnsandboxed) {
    settings_.sandbox = false;
  } else if (pipe_.Running() && !shownSinceStart_ && !pages_.empty()) {
    ++failedStarts_;
    lastStartProblem_ = "Chromium could not run here: " + why;
  }
  shownSinceStart_ = false;
  answeredSinceStart_ = false;
  pipe_.Stop();
  RemoveChromiumSingleton(settings_.profileDir);
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    Page& page = *it->second;
    if (retryUnsandboxed && !page.finished) {
      waiting_.push_front(std::move(page.job));
    } else {
      Finish(page, RenderOutcome::Crashed, why);
    }
  }
  pages_.clear();
  pending_.clear();
  looseWorkers_.clear();
  held_.clear();
  EndUses(0);
}

std::vector<RenderResult> PageRenderer::TakeResults() {
  std::vector<RenderResult> taken;
  taken.swap(results_);
  return taken;
}

RenderWait PageRenderer::WaitFor(std::uint32_t nowMs) const {
  RenderWait wait;
  if (!waiting_.empty() && static_cast<int>(pages_.size()) < std::max(1, settings_.maxPages)) {
    wait.withinMs = 1;
    return wait;
  }
  if (!pipe_.Running()) return wait;
  wait.fd = pipe_.ReadFd();
  wait.wantWrite = pipe_.WantsWrite();
  std::uint32_t within = 0;
  const auto sooner = [&within](std::uint32_t ms) { within = within == 0 ? ms : std::min(within, ms); };
  for (const auto& [number, page] : pages_) {
    if (page->finished) {
      if (page->closeByMs != 0) sooner(Until(nowMs, page->closeByMs));
      continue;
    }
    sooner(Until(nowMs, page->deadlineMs));
    if (page->loaded && !page->reading) {
      // One holding requests is not quiet: it is read at its last settle
      // at the latest, and each held request wakes the wait on its own.
      sooner(Until(nowMs, HoldsRequests(number)
                              ? page->loadMs + kMostSettles * settings_.settleMs
                              : std::max(page->loadMs + settings_.settleMs, page->lastRequestMs + kQuietMs)));
    }
  }
  // The others wait for the crawl, whose moves step the renderer anyway.
  for (const Held& held : held_) {
    if (held.paced) sooner(Until(nowMs, held.atMs));
  }
  wait.withinMs = within;
  return wait;
}

void PageRenderer::Stop() {
  waiting_.clear();
  BrowserEnded("the crawl was cancelled");
  results_.clear();
}

}  // namespace qvl
