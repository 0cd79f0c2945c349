// SPDX-License-Identifier: GPL-3.0-or-later
// Every response of a crawl has its header read: this measures the accept
// decision on a header as busy servers send it, and the cost of one pass
// over a connection whose partial header a slow server keeps waiting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/http_request.h"
#include "net/http_response.h"
#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/progress_event.h"
#include "net/socket.h"
#include "net/socket_io.h"

namespace {

// Ends with the blank line that closes a header. As an array its sizeof also counts the
// terminating zero, which the length arithmetic in BM_StalledPartialHeaderPass relies on.
const char kBusyHeader[] =
    "HTTP/1.1 200 OK\r\n"
    "Server: nginx/1.22.1\r\n"
    "Date: Sun, 20 Dec 2026 23:00:00 GMT\r\n"
    "Last-Modified: Sat, 19 Dec 2026 10:15:00 GMT\r\n"
    "ETag: \"6762f1a4-3c8e\"\r\n"
    "Accept-Ranges: bytes\r\n"
    "Cache-Control: max-age=3600, must-revalidate\r\n"
    "Strict-Transport-Security: max-age=31536000; includeSubDomains\r\n"
    "Content-Security-Policy: default-src 'self'; img-src 'self' data: https://cdn.example.net\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Vary: Accept-Encoding, User-Agent\r\n"
    "Connection: keep-alive\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Length: 15502\r\n"
    "\r\n";

void BM_AcceptBusyHeader(benchmark::State& state) {
  qvl::TransferRequest request;
  request.url = "http://www.example.com/docs/index.html";
  qvl::ProgressEvent progress;
  qvl::RequestContext context;
  context.transfer = &request;
  context.progress = &progress;
  qvl::ComposeRequest(request, nullptr, context.text, context.connectHost, context.connectPort);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qvl::HandleResponse(context, kBusyHeader, static_cast<int>(sizeof kBusyHeader - 1)));
    benchmark::DoNotOptimize(progress.expected);
  }
}
BENCHMARK(BM_AcceptBusyHeader);

// A socket that always has the same partial header waiting.
class StalledSocket final : public qvl::SocketIo {
 public:
  explicit StalledSocket(std::string waiting) : waiting_(std::move(waiting)) {}
  int Open(int) override { return 7; }
  bool Configure(int) override { return true; }
  bool SetNonBlocking(int) override { return true; }
  qvl::ConnectOutcome Connect(int, const sockaddr*, socklen_t) override {
    return qvl::ConnectOutcome::coConnected;
  }
  bool ConnectFailed(int) override { return false; }
  int PollReadable(int) override { return 1; }
  int PollWritable(int) override { return 1; }
  bool PeerShutDown(int) override { return false; }
  long Send(int, const char*, long length) override { return length; }
  long Receive(int, char* buffer, long length, bool) override {
    const long n = std::min(length, static_cast<long>(waiting_.size()));
    std::memcpy(buffer, waiting_.data(), static_cast<std::size_t>(n));
    return n;
  }
  void Close(int) override {}

 private:
  std::string waiting_;
};

void BM_StalledPartialHeaderPass(benchmark::State& state) {
  // All but the blank line, padded to most of the buffer.
  std::string partial(kBusyHeader, sizeof kBusyHeader - 3);
  // The x's go in before the last line break, so they lengthen the Content-Length line and still
  // leave no blank line. The result is about 3500 bytes, which fits the 4096-byte buffer below.
  partial.insert(partial.size() - 2, std::string(3000, 'x'));
  StalledSocket io(partial);
  qvl::NetSettings settings;
  // Holds the addresses of settings and io, so both have to be declared before it and live through
  // the loop.
  qvl::NetContext net{&settings, &io, nullptr, nullptr};
  char buffer[4096];
  // Declared outside the loop, as is last, so that the passes work on one continuing connection
  // and not on a fresh one each time.
  int seen = 0;
  std::uint32_t last = qvl::NetNow(settings);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qvl::ReceiveHeaderStep(net, 7, buffer, sizeof buffer, seen, qvl::kReceivePiece,
                                                    qvl::FindHeaderEnd, last));
  }
}
BENCHMARK(BM_StalledPartialHeaderPass);

}  // namespace

BENCHMARK_MAIN();
