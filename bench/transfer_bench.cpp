// SPDX-License-Identifier: GPL-3.0-or-later
// What one transfer costs on loopback: a 1 MB body (throughput) and many
// small bodies (fetches per second), from the in-process test server.
#include <benchmark/benchmark.h>

#include <string>

#include "net/http_transfer.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "support/transfer_harness.h"

namespace {

using qvl::testing_support::Reply;

// Everything a fetch needs, built once per benchmark so that set-up stays outside the timed loop.
// The order of members matters: output is initialised from dir, so dir has to be declared before
// it.
struct Bench {
  qvl::testing_support::NetHarness harness;
  qvl::testing_support::TestHttpServer server;
  qvl::testing_support::ScratchDir dir;
  std::string output = dir / "out.bin";
  std::string url;

  // Steps without pausing, so the figure is the transfer's own cost.
  bool Fetch(const std::string& path) {
    // The request takes bare character pointers, so the address is kept in a member that outlives
    // the whole transfer; a temporary string would be gone after the statement.
    url = server.Url(path);
    qvl::TransferRequest request;
    request.url = url.c_str();
    request.outputPath = output.c_str();
    qvl::ProgressEvent progress;
    qvl::HttpTransfer transfer;
    qvl::StartTransfer(transfer, harness.net, request, &progress);
    qvl::TransferResult result;
    while ((result = qvl::StepTransfer(transfer)) == qvl::TransferResult::Busy) {
    }
    return result == qvl::TransferResult::Done;
  }
};

void BM_FetchOneMegabyte(benchmark::State& state) {
  Bench bench;
  const std::string body(1 << 20, 'm');
  bench.server.Route("/big", Reply::Status(200, {{"Content-Type", "application/octet-stream"}}, body));
  for (auto _ : state) {
    if (!bench.Fetch("/big")) state.SkipWithError("fetch failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
  // The rate counter divides by the elapsed time. The body has 1048576 bytes, so one iteration
  // adds 1.048576 of these decimal megabytes.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * body.size() / 1e6,
                                              benchmark::Counter::kIsRate);
}
// Wall-clock time is used because CPU time would leave out the waiting on the socket.
BENCHMARK(BM_FetchOneMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchSmallBodies(benchmark::State& state) {
  Bench bench;
  bench.server.Route("/small", Reply::Html("<html><body>small</body></html>"));
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      if (!bench.Fetch("/small")) state.SkipWithError("fetch failed");
    }
  }
  state.counters["fetches/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
// The count is fixed instead of chosen by the library: 3 iterations of 1000 fetches make 3000
// transfers per run.
BENCHMARK(BM_FetchSmallBodies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
