#include "net/http_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "common/bounded.h"
#include "common/checked_alloc.h"
#include "net/date_stamp.h"
#include "net/net_settings.h"
#include "platform/file_dates.h"
#include "url/url.h"

namespace qvl {

bool FileHandle::OpenForWriting(const char* path) {
  Close();
  if (path == nullptr || path[0] == '\0') return false;
  do {
    fd_ = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

long FileHandle::Write(const char* data, long length) {
  long written = 0;
  while (written < length) {
    const ssize_t n = ::write(fd_, data + written, static_cast<std::size_t>(length - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    written += n;
  }
  return written;
}

HttpTransfer::~HttpTransfer() { WipeText(request.text); }

void FileHandle::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

const NetSettings& Settings(const HttpTransfer& t) { return *t.net->settings; }

void SetError(HttpTransfer& t, TransferError error) {
  if (t.error == teNone) t.error = error;
}

// Why a data step gave up: the reasons checked at its start, else the
// socket's own failure.
TransferError StepFailure(const HttpTransfer& t, std::uint32_t last_activity, TransferError otherwise) {
  if (NetCancelled(Settings(t))) return teCancelled;
  if (TimedOutSince(Settings(t), last_activity)) return teTimedOut;
  return otherwise;
}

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
  StartExchange(t, r.connect_host, r.connect_port, r.text.c_str(), static_cast<int>(r.text.size()),
                post ? r.transfer->body : nullptr, post ? r.transfer->body_length : 0,
                t.exchange.header_buffer, t.exchange.header_buffer_size, r.progress);
  if (IsHttpsAddress(r.transfer->final_url)) {
    char host[kHostNameSize];
    int port = kHttpsPort;
    WebHostAndPort(r.transfer->final_url, host, &port);
    RequireTls(t.connection, host, port, r.transfer->use_proxy);
  }
}

StepResult EndRequest(HttpTransfer& t, RequestState state) {
  t.request_state = state;
  t.request.transfer->method = t.request.start_method;
  WipeText(t.request.text);
  return state == rsAccepted ? StepResult::Complete : StepResult::Failed;
}

StepResult ConnectingStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  const ConnectionState before = t.connection.state;
  const StepResult result = ConnectStep(t.connection);
  if (result == StepResult::Failed) {
    SetError(t, ConnectFailure(t, before));
    return StepResult::Failed;
  }
  if (result == StepResult::Complete) {
    if (x.progress != nullptr) x.progress->text = x.sending_text;
    ReportProgress(x.progress, psSending);
    x.last_activity = NetNow(Settings(t));
    x.done = 0;
    x.state = esSendingRequest;
  }
  return StepResult::Again;
}

StepResult SendingStep(HttpTransfer& t, const char* data, int length) {
  HttpExchange& x = t.exchange;
  const StepResult result =
      SendStep(*t.net, t.connection.socket, data, length, x.done, kSendPiece, x.last_activity);
  if (result == StepResult::Failed) {
    SetError(t, StepFailure(t, x.last_activity, teSendFailed));
    CloseConnection(t.connection);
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
  if (result == StepResult::Complete || result == StepResult::PeerClosed) return StepResult::Complete;
  if (result == StepResult::Failed) {
    const int window = std::min(x.header_buffer_size - 1, kReceivePiece);
    SetError(t, StepFailure(t, x.last_activity, x.done >= window ? teHeaderTooLong : teReceiveFailed));
    CloseConnection(t.connection);
    return StepResult::Failed;
  }
  return StepResult::Again;
}

// Complete: buffer full; PeerClosed: the body is complete or the
// connection closed.
StepResult ReceiveBodyStep(HttpTransfer& t) {
  ProgressEvent& p = *t.progress;
  int limit = t.buffer_size;
  if (p.expected != -1) {
    const long left = static_cast<long>(p.expected) - p.received;
    if (left <= 0) return StepResult::PeerClosed;
    // The bytes still in the buffer are already counted as received.
    limit = static_cast<int>(std::min<long>(t.buffer_size, t.filled + left));
  }
  const int before = t.filled;
  const StepResult result = ReceiveStep(*t.net, t.connection.socket, t.buffer.get(), limit, t.filled,
                                        kReceivePiece, t.last_activity);
  if (result == StepResult::Failed) {
    SetError(t, StepFailure(t, t.last_activity, teReceiveFailed));
    return StepResult::Failed;
  }
  // A body without a length may run past what the count can hold; it stops
  // at the top instead of wrapping.
  const int got = t.filled - before;
  p.received = p.received > INT_MAX - got ? INT_MAX : p.received + got;
  if (p.expected != -1 && p.received >= p.expected) return StepResult::PeerClosed;
  return result;
}

void BeginBody(HttpTransfer& t) {
  t.progress->received = 0;
  t.progress->elapsed = 0;
  ReportProgress(t.progress, psReceiving);
  t.body_start = t.last_activity = NetNow(Settings(t));
  t.filled = 0;
  if (!t.file.OpenForWriting(t.transfer->output_path)) {
    SetError(t, teLocalFile);
    CloseConnection(t.connection);
    t.state = tsFailed;
    return;
  }
  t.state = tsReceivingBody;
}

void RequestingStep(HttpTransfer& t) {
  const StepResult result = RequestStep(t);
  if (result == StepResult::Again) return;
  if (result == StepResult::Failed) {
    t.state = tsFailed;
    return;
  }
  if (t.request.status == 304) {
    CloseConnection(t.connection);
    t.state = tsNotModified;
    return;
  }
  BeginBody(t);
}

void BodyStep(HttpTransfer& t) {
  StepResult result = ReceiveBodyStep(t);
  if (result == StepResult::Again) return;
  if (result == StepResult::Complete || result == StepResult::PeerClosed) {
    t.progress->elapsed = static_cast<int>(NetNow(Settings(t)) - t.body_start);
    ReportProgress(t.progress, psReceiving);
    if (t.file.Write(t.buffer.get(), t.filled) < t.filled) {
      const int error = t.file.LastError();
      SetError(t, error == ENOSPC || error == EDQUOT ? teDiskFull : teLocalFile);
      result = StepResult::Failed;
    }
    t.last_activity = NetNow(Settings(t));
    t.filled = 0;
  }
  // A body cut short of its announced length is not a good copy: failing
  // keeps the earlier copy and makes the next update fetch it again.
  if (result == StepResult::PeerClosed && t.progress->expected != -1 &&
      t.progress->received < t.progress->expected) {
    SetError(t, teIncompleteBody);
    result = StepResult::Failed;
  }
  if (result == StepResult::PeerClosed) {
    CloseConnection(t.connection);
    t.file.Close();
    t.state = tsDone;
  } else if (result == StepResult::Failed) {
    CloseConnection(t.connection);
    t.file.Close();
    t.state = tsFailed;
  }
}

}  // namespace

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
  x.state = esConnecting;
  StartConnect(t.connection, *t.net, connect_host, connect_port, progress);
}

StepResult ExchangeStep(HttpTransfer& t) {
  HttpExchange& x = t.exchange;
  switch (x.state) {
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
  StartCurrentExchange(t);
  t.request_state = rsRunning;
}

StepResult RequestStep(HttpTransfer& t) {
  if (t.request_state == rsAccepted) return StepResult::Complete;
  if (t.request_state == rsFailed) return StepResult::Failed;
  const StepResult exchanged = ExchangeStep(t);
  if (exchanged == StepResult::Again) return StepResult::Again;
  if (exchanged == StepResult::Failed) return EndRequest(t, rsFailed);
  const ResponseAction action = HandleResponse(t.request, t.exchange.header_buffer);
  t.status = t.request.status;
  if (action == ResponseAction::Reissue) {
    CloseConnection(t.connection);
    StartCurrentExchange(t);
    return StepResult::Again;
  }
  if (action == ResponseAction::Accept) return EndRequest(t, rsAccepted);
  SetError(t, t.request.error);
  CloseConnection(t.connection);
  return EndRequest(t, rsFailed);
}

void StartTransfer(HttpTransfer& t, const NetContext& net, TransferRequest& request,
                   ProgressEvent* progress) {
  CloseConnection(t.connection);
  t.file.Close();
  t.net = &net;
  t.transfer = &request;
  t.own_progress = ProgressEvent{};
  t.progress = progress != nullptr ? progress : &t.own_progress;
  t.error = teNone;
  t.status = 0;
  t.filled = 0;
  t.buffer_size = kTransferBufferSize;
  t.buffer = CheckedAlloc(static_cast<std::size_t>(t.buffer_size));
  StartRequest(t, request, request.if_modified_since, t.buffer.get(), t.buffer_size, t.progress);
  t.state = tsRequesting;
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
        if (path != nullptr && FileExists(path)) SetFileDate(DateNow(), path);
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
