// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One fetch of one address into one local file, as a non-blocking state
// machine in three levels: the exchange (one connection, one request), the
// request (exchanges repeated for credentials and redirects) and the
// transfer (the request, then the body or a 304).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/body_framing.h"
#include "net/byte_sink.h"
#include "net/chunked_decoder.h"
#include "net/content_decoder.h"
#include "net/file_sink.h"
#include "net/http_request.h"
#include "net/http_response.h"
#include "net/net_context.h"
#include "net/progress_event.h"
#include "net/socket.h"
#include "net/transfer_error.h"

namespace qvl {

enum class [[nodiscard]] TransferResult{
    Failed,       // nothing usable fetched; a partly written local file may be left
    Done,         // the body is in the local file
    Busy,         // call again in the next pass
    NotModified,  // the server answered 304; the stored copy stands
};

constexpr int kTransferBufferSize = 4096;

enum class ExchangeState { esAcquiring, esConnecting, esSendingRequest, esSendingBody, esReadingHeader };
enum class RequestState { rsRunning, rsAccepted, rsFailed };
enum class TransferState { tsRequesting, tsReceivingBody, tsDone, tsFailed, tsNotModified };

struct HttpExchange {
  ExchangeState state = ExchangeState::esConnecting;
  int done = 0;
  // Bytes read past the end of the header (behind its terminator).
  int extra = 0;
  // Of the header read last: its length (a NUL inside does not end it).
  int headerLength = 0;
  // Interim (1xx) answers skipped, and whether the bytes after the last
  // one are to be searched for the next header before reading on.
  int interim = 0;
  bool headerWaiting = false;
  const char* connectHost = nullptr;
  int connectPort = 0;
  const char* request = nullptr;
  int requestLength = 0;
  const char* body = nullptr;
  int bodyLength = 0;
  char* headerBuffer = nullptr;
  int headerBufferSize = 0;
  ProgressEvent* progress = nullptr;
  std::uint32_t lastActivity = 0;
  // When the request was sent: interim answers and all, the header must be
  // complete within twice the time-out.
  std::uint32_t headerStart = 0;
  // What the progress text shows while sending: the request line only,
  // since the whole request may carry an Authorization line.
  const char* sendingText = nullptr;
};

struct HttpTransfer {
  HttpTransfer() = default;
  // Wipes a request text that a transfer given up mid-request still holds.
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  NetConnection connection;
  const NetContext* net = nullptr;
  HttpExchange exchange;

  RequestContext request;
  RequestState requestState = RequestState::rsFailed;
  std::string requestLine;

  TransferRequest* transfer = nullptr;
  ProgressEvent* progress = nullptr;
  std::unique_ptr<char[]> buffer;
  int bufferSize = 0;
  int filled = 0;
  FileHandle file;
  TransferState state = TransferState::tsFailed;
  std::uint32_t lastActivity = 0;
  std::uint32_t bodyStart = 0;
  // The body's pace: when the current time-out window began and the bytes
  // received by then.
  std::uint32_t paceStart = 0;
  std::int64_t paceBytes = 0;

  // The connection's place in the pool (when the context has one): its
  // key, whether a grant is held, whether the connection was an idle one,
  // and the two retries a transfer may make.
  std::string poolKey;
  // For https: the host and port the certificate must name; empty for http.
  std::string tlsHost;
  int tlsPort = 0;
  bool pooled = false;
  bool reused = false;
  bool retriedFresh = false;
  // Has waited once for a busy host (its own answer's hold or another's):
  // a second busy answer fails it.
  bool waitedBusy = false;
  // Without a pool, the transfer keeps its own hold.
  std::uint32_t holdUntil = 0;  // no new connection before (busy server)
  bool holding = false;
  bool reportedWait = false;

  // How the body ends and what undoes its codings: decoders[0] takes the
  // body as framed, each hands its output to the next, the last to sink.
  BodyFraming framing = BodyFraming::UntilClose;
  bool keepAlive = false;
  ChunkedDecoder chunked;
  std::vector<std::unique_ptr<ContentDecoder>> decoders;
  FileSink sink{file};

  // Why the transfer failed, for the crawl's log and status texts; with
  // TransferError::teHttpStatus, status holds the code.
  TransferError error = TransferError::teNone;
  int status = 0;

  // Used when the caller gives no progress record, so the body length is
  // still known.
  ProgressEvent ownProgress;
};

// Starts fetching request.url into request.outputPath. net, request and
// progress (which may be null) must outlive the transfer.
void StartTransfer(HttpTransfer& transfer, const NetContext& net, TransferRequest& request,
                   ProgressEvent* progress);
// Never blocks.
TransferResult StepTransfer(HttpTransfer& transfer);
// Gives up a transfer in progress (a body beyond what the caller accepts):
// the connection and the output file are closed, and the next step reports
// the transfer failed.
void AbortTransfer(HttpTransfer& transfer);

// The levels below the transfer, for its own use and for tests.
void StartRequest(HttpTransfer& transfer, TransferRequest& request, const DateStamp* date, char* headerBuffer,
                  int headerBufferSize, ProgressEvent* progress);
// What one exchange sends, to where, and where its answer's header goes.
struct ExchangeStart {
  const char* connectHost = nullptr;
  int connectPort = 0;
  const char* request = nullptr;
  int requestLength = 0;
  const char* body = nullptr;  // with bodyLength; none when null or empty
  int bodyLength = 0;
  char* headerBuffer = nullptr;
  int headerBufferSize = 0;
  ProgressEvent* progress = nullptr;
};
void StartExchange(HttpTransfer& transfer, const ExchangeStart& start);
StepResult ExchangeStep(HttpTransfer& transfer);
StepResult RequestStep(HttpTransfer& transfer);

// "timed out", "HTTP 404", ... into output; never request text.
void DescribeTransferError(const HttpTransfer& transfer, char* output, std::size_t size);

}  // namespace qvl
