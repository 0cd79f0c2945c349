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

HttpTransfer::~HttpTransfer() {
  WipeText(request.text);
  if (net != nullptr) DropConnection(*this);
}

namespace {

const NetSettings& Settings(const HttpTransfer& t) { return *t.net->settings; }

TransferError ConnectFailure(const HttpTransfer& t, ConnectionState before) {
  if (NetCancelled(Settings(t))) return teCancelled;
  if (t.connection.failure != teNone) return t.connection.failure;
  if (before == csResolving) return teNameNotResolved;
  if (before == csWaiting && TimedOutSince(Settings(t), t.connection.start_tick)) return teTimedOut;
  if (before > csWaiting && TimedOutSince(Settings(t), t.connection.last_activity)) return teTimedOut;
  return teConnectFailed;
}

void StartCurrentExchange(HttpTransfer& t) {
  RequestContext& r = t.request;
  const std::size_t line_end = r.text.find("\r\n");
  t.request_line.assign(r.text, 0, line_end);
  const bool post = r.transfer->method == hmPost;
  // Known before the connection is chosen: a secured one is only ever
  // reused for the same host.
  t.tls_host.clear();
  if (IsHttpsAddress(r.transfer->final_url)) {
    char host[kHostNameSize];
    int port = kHttpsPort;
    WebHostAndPort(r.transfer->final_url, host, &port);
    t.tls_host = host;
    t.tls_port = port;
  }
  StartExchange(t, r.connect_host, r.connect_port, r.text.c_str(), static_cast<int>(r.text.size()),
                post ? r.transfer->body : nullptr, post ? r.transfer->body_length : 0,
                t.exchange.header_buffer, t.exchange.header_buffer_size, r.progress);
}

void OpenConnection(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  x.state = esConnecting;
  StartConnect(t.connection, *t.net, x.connect_host, x.connect_port, x.progress);
  if (!t.tls_host.empty()) {
    RequireTls(t.connection, t.tls_host.c_str(), t.tls_port, t.transfer != nullptr && t.transfer->use_proxy);
  }
}

std::string PoolKeyOf(const HttpTransfer& t) {
  std::string key = ConnectionPool::KeyOf(t.exchange.connect_host, t.exchange.connect_port);
  if (!t.tls_host.empty()) key += " tls " + ConnectionPool::KeyOf(t.tls_host.c_str(), t.tls_port);
  return key;
}

StepResult EndRequest(HttpTransfer& t, RequestState state) {
  t.request_state = state;
  t.request.transfer->method = t.request.start_method;
  WipeText(t.request.text);
  return state == rsAccepted ? StepResult::Complete : StepResult::Failed;
}

void EnterSending(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  if (x.progress != nullptr) x.progress->text = x.sending_text;
  ReportProgress(x.progress, psSending);
  x.last_activity = NetNow(Settings(t));
  x.done = 0;
  x.state = esSendingRequest;
}

void ReportHostWait(HttpTransfer& t, std::uint32_t wait_ms) {
  if (t.reported_wait) return;
  t.reported_wait = true;
  if (t.progress != nullptr) t.progress->wait_ms = static_cast<int>(wait_ms);
  ReportProgress(t.exchange.progress, psHostWait);
}

// Waits out a busy server's hold, then takes an idle connection to the
// host or the right to open one, within the host's limit.
StepResult AcquiringStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  if (NetCancelled(Settings(t))) {
    SetError(t, teCancelled);
    return StepResult::Failed;
  }
  if (t.holding) {
    const std::int32_t left = static_cast<std::int32_t>(t.hold_until - NetNow(Settings(t)));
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
  t.pool_key = PoolKeyOf(t);
  int socket = kNoSocket;
  switch (pool->Acquire(t.pool_key, t.retried_fresh, socket)) {
    case PoolGrant::Wait:
      ReportHostWait(t, pool->HoldLeft(t.pool_key));
      return StepResult::Again;
    case PoolGrant::Reused:
      t.pooled = true;
      t.reused = true;
      AdoptConnection(t.connection, *t.net, socket, x.connect_host, x.connect_port, x.progress);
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
  if (!t.reused || t.retried_fresh || NetCancelled(Settings(t))) return false;
  DropConnection(t);
  t.retried_fresh = true;
  t.error = teNone;
  t.exchange.done = 0;
  t.exchange.state = esAcquiring;
  return true;
}

StepResult SendingStep(HttpTransfer& t, const char* data, int length) {
  HttpExchange& x = t.exchange;
  const StepResult result =
      SendStep(*t.net, t.connection.socket, data, length, x.done, kSendPiece, x.last_activity);
  if (result == StepResult::Failed) {
    SetError(t, StepFailure(t, x.last_activity, teSendFailed));
    if (t.error == teSendFailed && RetryOnFreshConnection(t)) return StepResult::Again;
    DropConnection(t);
    return StepResult::Failed;
  }
  if (result != StepResult::Complete) return StepResult::Again;
  x.last_activity = NetNow(Settings(t));
  x.done = 0;
  if (x.state == esSendingRequest && x.body_length > 0) {
    x.state = esSendingBody;
  } else {
    ReportProgress(x.progress, psWaiting);
    x.state = esReadingHeader;
  }
  return StepResult::Again;
}

StepResult ReadingHeaderStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  const StepResult result =
      ReceiveHeaderStep(*t.net, t.connection.socket, x.header_buffer, x.header_buffer_size, x.done,
                        kReceivePiece, FindHeaderEnd, x.last_activity);
  if (result == StepResult::PeerClosed && x.header_buffer[0] == '\0' && RetryOnFreshConnection(t)) {
    return StepResult::Again;
  }
  if (result == StepResult::Complete || result == StepResult::PeerClosed) return StepResult::Complete;
  if (result == StepResult::Failed) {
    const int window = std::min(x.header_buffer_size - 1, kReceivePiece);
    SetError(t, StepFailure(t, x.last_activity, x.done >= window ? teHeaderTooLong : teReceiveFailed));
    if (t.error == teReceiveFailed && x.done == 0 && RetryOnFreshConnection(t)) return StepResult::Again;
    DropConnection(t);
    return StepResult::Failed;
  }
  return StepResult::Again;
}

// A busy server said when to ask again: once, the transfer waits that long
// (and so does every other of that host) and sends the request again.
bool RetryWhenServerAllows(HttpTransfer& t) {
  if (t.retried_busy) return false;
  t.retried_busy = true;
  DropConnection(t);
  t.holding = true;
  t.reported_wait = false;
  t.hold_until = NetNow(Settings(t)) + t.request.retry_after_ms;
  if (t.net->pool != nullptr) t.net->pool->HoldHost(t.pool_key, t.hold_until);
  t.error = teNone;
  StartCurrentExchange(t);
  return true;
}

void RequestingStep(HttpTransfer& t) {
  const StepResult result = RequestStep(t);
  if (result == StepResult::Again) return;
  if (result == StepResult::Failed) {
    t.state = tsFailed;
    return;
  }
  if (t.request.status == 304) {
    // No body follows a 304, so the connection can serve the next address.
    const char* header = t.buffer.get();
    if (ResponseKeepsConnection(header, static_cast<int>(std::strlen(header)))) {
      KeepConnection(t);
    } else {
      DropConnection(t);
    }
    t.state = tsNotModified;
    return;
  }
  BeginBody(t);
}

}  // namespace

void SetError(HttpTransfer& t, TransferError error) {
  if (t.error == teNone) t.error = error;
}

TransferError StepFailure(const HttpTransfer& t, std::uint32_t last_activity, TransferError otherwise) {
  if (NetCancelled(Settings(t))) return teCancelled;
  if (TimedOutSince(Settings(t), last_activity)) return teTimedOut;
  return otherwise;
}

void DropConnection(HttpTransfer& t) {
  CloseConnection(t.connection);
  if (t.pooled && t.net->pool != nullptr) t.net->pool->Release(t.pool_key, kNoSocket, false);
  t.pooled = false;
}

void KeepConnection(HttpTransfer& t) {
  if (!t.pooled || t.net->pool == nullptr) {
    DropConnection(t);
    return;
  }
  const int socket = ReleaseSocket(t.connection);
  t.net->pool->Release(t.pool_key, socket, true);
  t.pooled = false;
}

void StartExchange(HttpTransfer& t, const char* connect_host, int connect_port, const char* request,
                   int request_length, const char* body, int body_length, char* header_buffer,
                   int header_buffer_size, ProgressEvent* progress) {
  HttpExchange& x = t.exchange;
  x.connect_host = connect_host;
  x.connect_port = connect_port;
  x.request = request;
  x.request_length = request_length;
  x.body = body;
  x.body_length = body != nullptr && body_length > 0 ? body_length : 0;
  x.header_buffer = header_buffer;
  x.header_buffer_size = header_buffer_size;
  x.progress = progress;
  x.sending_text = t.request_line.c_str();
  x.done = 0;
  x.state = esAcquiring;
  t.reported_wait = false;
  (void)AcquiringStep(t);
}

StepResult ExchangeStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  switch (x.state) {
    case esAcquiring:
      return AcquiringStep(t);
    case esConnecting:
      return ConnectingStep(t);
    case esSendingRequest:
      return SendingStep(t, x.request, x.request_length);
    case esSendingBody:
      return SendingStep(t, x.body, x.body_length);
    case esReadingHeader:
      return ReadingHeaderStep(t);
  }
  return StepResult::Failed;
}

void StartRequest(HttpTransfer& t, TransferRequest& request, const DateStamp* date, char* header_buffer,
                  int header_buffer_size, ProgressEvent* progress) {
  RequestContext& r = t.request;
  WipeText(r.text);  // left unwiped when the last request was given up
  r = RequestContext{};
  r.transfer = &request;
  r.date = date;
  r.progress = progress;
  r.start_method = request.method;
  ComposeRequest(request, date, r.text, r.connect_host, r.connect_port);
  t.exchange.header_buffer = header_buffer;
  t.exchange.header_buffer_size = header_buffer_size;
  t.request_state = rsRunning;
  StartCurrentExchange(t);
}

StepResult RequestStep(HttpTransfer& t) {
  if (t.request_state == rsAccepted) return StepResult::Complete;
  if (t.request_state == rsFailed) return StepResult::Failed;
  const StepResult exchanged = ExchangeStep(t);
  if (exchanged == StepResult::Again) return StepResult::Again;
  if (exchanged == StepResult::Failed) return EndRequest(t, rsFailed);
  const ResponseAction action = HandleResponse(t.request, t.exchange.header_buffer);
  t.status = t.request.status;
  if (action == ResponseAction::RetryLater && RetryWhenServerAllows(t)) return StepResult::Again;
  if (action == ResponseAction::Reissue) {
    DropConnection(t);
    StartCurrentExchange(t);
    return StepResult::Again;
  }
  if (action == ResponseAction::Accept) return EndRequest(t, rsAccepted);
  SetError(t, t.request.error);
  DropConnection(t);
  return EndRequest(t, rsFailed);
}

void StartTransfer(HttpTransfer& t, const NetContext& net, TransferRequest& request,
                   ProgressEvent* progress) {
  if (t.net != nullptr) DropConnection(t);
  t.file.Close();
  t.net = &net;
  t.transfer = &request;
  t.own_progress = ProgressEvent{};
  t.progress = progress != nullptr ? progress : &t.own_progress;
  t.error = teNone;
  t.status = 0;
  t.filled = 0;
  t.reused = false;
  t.retried_fresh = false;
  t.retried_busy = false;
  t.holding = false;
  t.buffer_size = kTransferBufferSize;
  t.buffer = CheckedAlloc(static_cast<std::size_t>(t.buffer_size));
  t.state = tsRequesting;
  StartRequest(t, request, request.if_modified_since, t.buffer.get(), t.buffer_size, t.progress);
}

TransferResult StepTransfer(HttpTransfer& t) {
  switch (t.state) {
    case tsRequesting:
      RequestingStep(t);
      return TransferResult::Busy;
    case tsReceivingBody:
      BodyStep(t);
      return TransferResult::Busy;
    case tsDone:
      t.buffer.reset();
      return TransferResult::Done;
    case tsFailed:
      t.buffer.reset();
      return TransferResult::Failed;
    case tsNotModified:
      if (t.buffer) {
        t.buffer.reset();
        // Only an existing copy is re-dated; a missing one is not created.
        const char* path = t.transfer->output_path;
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
  t.state = tsFailed;
}

void DescribeTransferError(const HttpTransfer& t, char* output, std::size_t size) {
  const TransferRequest* request = t.transfer;
  // Through a proxy, a name or connection failure is the proxy's, not the site's.
  const bool proxyFailed = request != nullptr && request->use_proxy && request->proxy_host != nullptr &&
                           (t.error == teNameNotResolved || t.error == teConnectFailed);
  if (t.error == teHttpStatus) {
    std::snprintf(output, size, "HTTP %d", t.status);
  } else if (t.error == t.connection.failure && !t.connection.failure_reason.empty()) {
    CopyBounded(output, t.connection.failure_reason.c_str(), size);
  } else if (proxyFailed) {
    std::snprintf(output, size, "proxy %s:%d: %s", request->proxy_host, request->proxy_port,
                  TransferErrorText(t.error));
  } else {
    CopyBounded(output, TransferErrorText(t.error), size);
  }
}

}  // namespace qvl
