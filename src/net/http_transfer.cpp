// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/http_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/bounded.h"
#include "common/checked_alloc.h"
#include "net/connection_pool.h"
#include "net/http_transfer_parts.h"
#include "net/net_settings.h"
#include "platform/date_stamp.h"
#include "platform/file_dates.h"
#include "url/url.h"

namespace qvl {

// A transfer that was never started has no net, and DropConnection would read the pool through it.
// For a started one, the drop also returns a pool grant still held.
HttpTransfer::~HttpTransfer() {
  WipeText(request.text);
  if (net != nullptr) DropConnection(*this);
}

namespace {

const NetSettings& Settings(const HttpTransfer& t) { return *t.net->settings; }

TransferError ConnectFailure(const HttpTransfer& t, ConnectionState before) {
  if (NetCancelled(Settings(t))) return TransferError::teCancelled;
  if (t.connection.failure != TransferError::teNone) return t.connection.failure;
  if (before == ConnectionState::csResolving) return TransferError::teNameNotResolved;
  if (before == ConnectionState::csWaiting && TimedOutSince(Settings(t), t.connection.startTick))
    return TransferError::teTimedOut;
  if (before > ConnectionState::csWaiting && TimedOutSince(Settings(t), t.connection.lastActivity))
    return TransferError::teTimedOut;
  return TransferError::teConnectFailed;
}

void StartCurrentExchange(HttpTransfer& t) {
  RequestContext& r = t.request;
  const std::size_t lineEnd = r.text.find("\r\n");
  t.requestLine.assign(r.text, 0, lineEnd);
  const bool post = r.transfer->method == HttpMethod::hmPost;
  // Known before the connection is chosen: a secured one is only ever
  // reused for the same host.
  t.tlsHost.clear();
  if (IsHttpsAddress(r.transfer->finalUrl)) {
    char host[kHostNameSize];
    int port = kHttpsPort;
    WebHostAndPort(r.transfer->finalUrl, host, &port);
    t.tlsHost = host;
    t.tlsPort = port;
  }
  ExchangeStart start;
  start.connectHost = r.connectHost;
  start.connectPort = r.connectPort;
  start.request = r.text.c_str();
  start.requestLength = static_cast<int>(r.text.size());
  start.body = post ? r.transfer->body : nullptr;
  start.bodyLength = post ? r.transfer->bodyLength : 0;
  start.headerBuffer = t.exchange.headerBuffer;
  start.headerBufferSize = t.exchange.headerBufferSize;
  start.progress = r.progress;
  StartExchange(t, start);
}

void OpenConnection(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  x.state = ExchangeState::esConnecting;
  StartConnect(t.connection, *t.net, x.connectHost, x.connectPort, x.progress);
  if (!t.tlsHost.empty()) {
    RequireTls(t.connection, t.tlsHost.c_str(), t.tlsPort, t.transfer != nullptr && t.transfer->useProxy);
  }
}

// The TLS part keeps plain and secured connections to the same host and port apart, and also
// secured ones that reach different sites through one proxy.
std::string PoolKeyOf(const HttpTransfer& t) {
  std::string key = ConnectionPool::KeyOf(t.exchange.connectHost, t.exchange.connectPort);
  if (!t.tlsHost.empty()) key += " tls " + ConnectionPool::KeyOf(t.tlsHost.c_str(), t.tlsPort);
  return key;
}

StepResult EndRequest(HttpTransfer& t, RequestState state) {
  t.requestState = state;
  t.request.transfer->method = t.request.startMethod;
  WipeText(t.request.text);
  return state == RequestState::rsAccepted ? StepResult::Complete : StepResult::Failed;
}

void EnterSending(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  if (x.progress != nullptr) x.progress->text = x.sendingText;
  ReportProgress(x.progress, ProgressStatus::psSending);
  x.lastActivity = NetNow(Settings(t));
  x.done = 0;
  x.state = ExchangeState::esSendingRequest;
}

void ReportHostWait(HttpTransfer& t, std::uint32_t waitMs) {
  if (t.reportedWait) return;
  t.reportedWait = true;
  if (t.progress != nullptr) t.progress->waitMs = static_cast<int>(waitMs);
  ReportProgress(t.exchange.progress, ProgressStatus::psHostWait);
}

// Waits out a busy server's hold, then takes an idle connection to the
// host or the right to open one, within the host's limit.
StepResult AcquiringStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  if (NetCancelled(Settings(t))) {
    SetError(t, TransferError::teCancelled);
    return StepResult::Failed;
  }
  if (t.holding) {
    const std::int32_t left = static_cast<std::int32_t>(t.holdUntil - NetNow(Settings(t)));
    if (left > 0) {
      ReportHostWait(t, static_cast<std::uint32_t>(left));
      return StepResult::Again;
    }
    t.holding = false;
  }
  ConnectionPool* pool = t.net->pool;
  if (pool == nullptr) {
    OpenConnection(t);
    return StepResult::Again;
  }
  t.poolKey = PoolKeyOf(t);
  int socket = kNoSocket;
  switch (pool->Acquire(t.poolKey, t.retriedFresh, socket)) {
    case PoolGrant::Wait: {
      const std::uint32_t holdLeft = pool->HoldLeft(t.poolKey);
      // Waiting out another address's hold is this address's one wait too.
      if (holdLeft > 0) t.waitedBusy = true;
      ReportHostWait(t, holdLeft);
      return StepResult::Again;
    }
    case PoolGrant::Reused:
      t.pooled = true;
      t.reused = true;
      AdoptConnection(t.connection, *t.net, socket, x.connectHost, x.connectPort, x.progress);
      EnterSending(t);
      return StepResult::Again;
    case PoolGrant::Open:
      break;
  }
  t.pooled = true;
  t.reused = false;
  OpenConnection(t);
  return StepResult::Again;
}

StepResult ConnectingStep(HttpTransfer& t) {
  const ConnectionState before = t.connection.state;
  const StepResult result = ConnectStep(t.connection);
  if (result == StepResult::Failed) {
    SetError(t, ConnectFailure(t, before));
    DropConnection(t);
    return StepResult::Failed;
  }
  if (result == StepResult::Complete) EnterSending(t);
  return StepResult::Again;
}

// A connection taken from the pool may have been closed by the server just
// as we sent: the request goes once more, on a new connection.
bool RetryOnFreshConnection(HttpTransfer& t) {
  if (!t.reused || t.retriedFresh || NetCancelled(Settings(t))) return false;
  DropConnection(t);
  t.retriedFresh = true;
  t.error = TransferError::teNone;
  t.exchange.done = 0;
  t.exchange.state = ExchangeState::esAcquiring;
  return true;
}

StepResult SendingStep(HttpTransfer& t, const char* data, int length) {
  HttpExchange& x = t.exchange;
  const StepResult result =
      SendStep(*t.net, t.connection.socket, data, length, x.done, kSendPiece, x.lastActivity);
  if (result == StepResult::Failed) {
    SetError(t, StepFailure(t, x.lastActivity, TransferError::teSendFailed));
    if (t.error == TransferError::teSendFailed && RetryOnFreshConnection(t)) return StepResult::Again;
    DropConnection(t);
    return StepResult::Failed;
  }
  if (result != StepResult::Complete) return StepResult::Again;
  x.lastActivity = NetNow(Settings(t));
  x.done = 0;
  if (x.state == ExchangeState::esSendingRequest && x.bodyLength > 0) {
    x.state = ExchangeState::esSendingBody;
  } else {
    ReportProgress(x.progress, ProgressStatus::psWaiting);
    x.headerStart = x.lastActivity;
    x.state = ExchangeState::esReadingHeader;
  }
  return StepResult::Again;
}

// The bytes after an interim answer may already hold the whole next
// header: it is taken from there, as no more may come.
bool HeaderAlreadyHere(HttpExchange& x) {
  x.headerWaiting = false;
  const int end = x.done > 0 ? FindHeaderEnd(x.headerBuffer, x.done) : 0;
  if (end <= 0) return false;
  x.extra = x.done - end;
  std::memmove(x.headerBuffer + end + 1, x.headerBuffer + end, static_cast<std::size_t>(x.extra));
  x.headerBuffer[end] = '\0';
  x.headerLength = end;
  return true;
}

StepResult ReadingHeaderStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  if (x.headerWaiting && HeaderAlreadyHere(x)) return StepResult::Complete;
  // Each byte restarts the idle time-out, so a header sent a byte at a
  // time would hold the address for an hour: it gets twice the time-out.
  const NetSettings& settings = Settings(t);
  if (settings.timeoutInForce && TicksSince(NetNow(settings), x.headerStart) > 2ull * settings.timeoutMs) {
    SetError(t, TransferError::teTooSlow);
    DropConnection(t);
    return StepResult::Failed;
  }
  const StepResult result = ReadHeaderStep(*t.net, t.connection.socket, x.headerBuffer, x.headerBufferSize,
                                           x.done, x.extra, kReceivePiece, FindHeaderEnd, x.lastActivity);
  if (result == StepResult::PeerClosed && x.done == 0 && x.interim == 0 && RetryOnFreshConnection(t)) {
    return StepResult::Again;
  }
  if (result == StepResult::Complete || result == StepResult::PeerClosed) {
    x.headerLength = x.done - x.extra;
    return StepResult::Complete;
  }
  if (result == StepResult::Failed) {
    const int window = std::min(x.headerBufferSize - 1, kReceivePiece);
    SetError(t,
             StepFailure(t, x.lastActivity,
                         x.done >= window ? TransferError::teHeaderTooLong : TransferError::teReceiveFailed));
    if (t.error == TransferError::teReceiveFailed && x.done == 0 && RetryOnFreshConnection(t))
      return StepResult::Again;
    DropConnection(t);
    return StepResult::Failed;
  }
  return StepResult::Again;
}

// A busy server said when to ask again: the host is left alone until
// then (one hold for all its addresses, the shortest asked for wins) and
// the request goes again. An address waits once: after that, or once the
// host has used up its waiting time, it fails as busy.
bool RetryWhenServerAllows(HttpTransfer& t) {
  if (t.waitedBusy) return false;
  t.waitedBusy = true;
  DropConnection(t);
  if (t.net->pool != nullptr) {
    if (!t.net->pool->HoldHost(t.poolKey, t.request.retryAfterMs)) return false;
  } else {
    t.holding = true;
    t.holdUntil = NetNow(Settings(t)) + t.request.retryAfterMs;
  }
  t.reportedWait = false;
  t.error = TransferError::teNone;
  StartCurrentExchange(t);
  return true;
}

// A 1xx answer is followed by the real one on the same connection; what
// came behind it is that answer's start.
StepResult SkipInterim(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  if (++x.interim > kMaxInterimAnswers) {
    SetError(t, TransferError::teTooManyInterim);
    DropConnection(t);
    return EndRequest(t, RequestState::rsFailed);
  }
  std::memmove(x.headerBuffer, x.headerBuffer + x.headerLength + 1, static_cast<std::size_t>(x.extra));
  x.done = x.extra;
  x.extra = 0;
  x.headerWaiting = true;
  x.state = ExchangeState::esReadingHeader;
  return StepResult::Again;
}

void RequestingStep(HttpTransfer& t) {
  const StepResult result = RequestStep(t);
  if (result == StepResult::Again) return;
  if (result == StepResult::Failed) {
    t.state = TransferState::tsFailed;
    return;
  }
  if (t.request.status == 304) {
    // No body follows a 304, so the connection can serve the next address;
    // bytes after it would put the connection out of step.
    const char* header = t.buffer.get();
    if (t.exchange.extra == 0 && ResponseKeepsConnection(header, t.exchange.headerLength)) {
      KeepConnection(t);
    } else {
      DropConnection(t);
    }
    t.state = TransferState::tsNotModified;
    return;
  }
  BeginBody(t);
}

}  // namespace

void SetError(HttpTransfer& t, TransferError error) {
  if (t.error == TransferError::teNone) t.error = error;
}

TransferError StepFailure(const HttpTransfer& t, std::uint32_t lastActivity, TransferError otherwise) {
  if (NetCancelled(Settings(t))) return TransferError::teCancelled;
  if (TimedOutSince(Settings(t), lastActivity)) return TransferError::teTimedOut;
  return otherwise;
}

// Clearing pooled means a second call, such as the destructor's, doesn't return the same grant
// twice.
void DropConnection(HttpTransfer& t) {
  CloseConnection(t.connection);
  if (t.pooled && t.net->pool != nullptr) t.net->pool->Release(t.poolKey, kNoSocket, false);
  t.pooled = false;
}

void KeepConnection(HttpTransfer& t) {
  if (!t.pooled || t.net->pool == nullptr) {
    DropConnection(t);
    return;
  }
  const int socket = ReleaseSocket(t.connection);
  t.net->pool->Release(t.poolKey, socket, true);
  t.pooled = false;
}

void StartExchange(HttpTransfer& t, const ExchangeStart& start) {
  HttpExchange& x = t.exchange;
  x.connectHost = start.connectHost;
  x.connectPort = start.connectPort;
  x.request = start.request;
  x.requestLength = start.requestLength;
  x.body = start.body;
  x.bodyLength = start.body != nullptr && start.bodyLength > 0 ? start.bodyLength : 0;
  x.headerBuffer = start.headerBuffer;
  x.headerBufferSize = start.headerBufferSize;
  x.progress = start.progress;
  x.sendingText = t.requestLine.c_str();
  x.done = 0;
  x.extra = 0;
  x.headerLength = 0;
  x.interim = 0;
  x.headerWaiting = false;
  x.state = ExchangeState::esAcquiring;
  t.reportedWait = false;
  (void)AcquiringStep(t);
}

StepResult ExchangeStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  switch (x.state) {
    case ExchangeState::esAcquiring:
      return AcquiringStep(t);
    case ExchangeState::esConnecting:
      return ConnectingStep(t);
    case ExchangeState::esSendingRequest:
      return SendingStep(t, x.request, x.requestLength);
    case ExchangeState::esSendingBody:
      return SendingStep(t, x.body, x.bodyLength);
    case ExchangeState::esReadingHeader:
      return ReadingHeaderStep(t);
  }
  return StepResult::Failed;
}

void StartRequest(HttpTransfer& t, TransferRequest& request, const DateStamp* date, char* headerBuffer,
                  int headerBufferSize, ProgressEvent* progress) {
  RequestContext& r = t.request;
  WipeText(r.text);  // left unwiped when the last request was given up
  r = RequestContext{};
  r.transfer = &request;
  r.date = date;
  r.progress = progress;
  r.startMethod = request.method;
  BindCredentials(r, request.credentialsFor != nullptr ? request.credentialsFor : request.url);
  ComposeRequest(request, date, r.text, r.connectHost, r.connectPort);
  t.exchange.headerBuffer = headerBuffer;
  t.exchange.headerBufferSize = headerBufferSize;
  t.requestState = RequestState::rsRunning;
  StartCurrentExchange(t);
}

StepResult RequestStep(HttpTransfer& t) {
  if (t.requestState == RequestState::rsAccepted) return StepResult::Complete;
  if (t.requestState == RequestState::rsFailed) return StepResult::Failed;
  const StepResult exchanged = ExchangeStep(t);
  if (exchanged == StepResult::Again) return StepResult::Again;
  if (exchanged == StepResult::Failed) return EndRequest(t, RequestState::rsFailed);
  const ResponseAction action = HandleResponse(t.request, t.exchange.headerBuffer, t.exchange.headerLength);
  t.status = t.request.status;
  if (action == ResponseAction::Interim) return SkipInterim(t);
  if (action == ResponseAction::RetryLater) {
    if (RetryWhenServerAllows(t)) return StepResult::Again;
    SetError(t, TransferError::teServerBusy);
  }
  if (action == ResponseAction::Reissue) {
    DropConnection(t);
    StartCurrentExchange(t);
    return StepResult::Again;
  }
  if (action == ResponseAction::Accept) return EndRequest(t, RequestState::rsAccepted);
  SetError(t, t.request.error);
  DropConnection(t);
  return EndRequest(t, RequestState::rsFailed);
}

void StartTransfer(HttpTransfer& t, const NetContext& net, TransferRequest& request,
                   ProgressEvent* progress) {
  if (t.net != nullptr) DropConnection(t);
  t.file.Close();
  t.net = &net;
  t.transfer = &request;
  request.bodyHeld = false;
  t.ownProgress = ProgressEvent{};
  t.progress = progress != nullptr ? progress : &t.ownProgress;
  t.error = TransferError::teNone;
  t.status = 0;
  t.filled = 0;
  t.reused = false;
  t.retriedFresh = false;
  t.waitedBusy = false;
  t.holding = false;
  t.bufferSize = kTransferBufferSize;
  t.buffer = CheckedAlloc(static_cast<std::size_t>(t.bufferSize));
  t.state = TransferState::tsRequesting;
  StartRequest(t, request, request.ifModifiedSince, t.buffer.get(), t.bufferSize, t.progress);
}

TransferResult StepTransfer(HttpTransfer& t) {
  switch (t.state) {
    case TransferState::tsRequesting:
      RequestingStep(t);
      return TransferResult::Busy;
    case TransferState::tsReceivingBody:
      BodyStep(t);
      return TransferResult::Busy;
    case TransferState::tsDone:
      t.buffer.reset();
      return TransferResult::Done;
    case TransferState::tsFailed:
      t.buffer.reset();
      return TransferResult::Failed;
    case TransferState::tsNotModified:
      if (t.buffer) {
        t.buffer.reset();
        // Only an existing copy is re-dated; a missing one is not created.
        const char* path = t.transfer->redateOnNotModified ? t.transfer->outputPath : nullptr;
        // A copy left with its old date is only fetched again sooner.
        if (path != nullptr && FileExists(path)) static_cast<void>(SetFileDate(path, DateNow()));
      }
      return TransferResult::NotModified;
  }
  return TransferResult::Failed;
}

void AbortTransfer(HttpTransfer& t) {
  CloseConnection(t.connection);
  t.file.Close();
  t.state = TransferState::tsFailed;
}

void DescribeTransferError(const HttpTransfer& t, char* output, std::size_t size) {
  const TransferRequest* request = t.transfer;
  // Through a proxy, a name or connection failure is the proxy's, not the site's.
  const bool proxyFailed =
      request != nullptr && request->useProxy && request->proxyHost != nullptr &&
      (t.error == TransferError::teNameNotResolved || t.error == TransferError::teConnectFailed);
  if (t.error == TransferError::teHttpStatus) {
    std::snprintf(output, size, "HTTP %d", t.status);
  } else if (t.error == TransferError::teServerBusy) {
    std::snprintf(output, size, "%s (HTTP %d)", TransferErrorText(t.error), t.status);
  } else if (t.error == TransferError::teCredentialsWithheld) {
    char withheld[kHostNameSize + 64];
    DescribeWithheldCredentials(t.request, withheld, sizeof withheld);
    std::snprintf(output, size, "%s, HTTP %d", withheld, t.status);
  } else if (t.error == t.connection.failure && !t.connection.failureReason.empty()) {
    CopyBounded(output, t.connection.failureReason.c_str(), size);
  } else if (t.error == TransferError::teLocalFile && t.file.LastError() != 0) {
    std::snprintf(output, size, "%s: %s", TransferErrorText(t.error), std::strerror(t.file.LastError()));
  } else if (proxyFailed) {
    std::snprintf(output, size, "proxy %s:%d: %s", request->proxyHost, request->proxyPort,
                  TransferErrorText(t.error));
  } else {
    CopyBounded(output, TransferErrorText(t.error), size);
  }
}

}  // namespace qvl
