// SPDX-License-Identifier: GPL-3.0-or-later
// Naming the files of many addresses that share one name (x.asp?id=N), in
// each storage mode (second argument), with and without a redirect per
// address. Names per second must stay about the same from 1000 to 9000
// addresses: naming one address may not grow with the number of records.
#include <benchmark/benchmark.h>

#include <string>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "project/project.h"

namespace {

void NameSharedAddresses(benchmark::State& state, qvl::TStorageMode mode, bool redirected) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qvl::UrlDatabase database;
    for (int i = 0; i < count; ++i) {
      const std::string address = "http://h/dir/x.asp?id=" + std::to_string(i);
      char name[qvl::kLocalNameSize];
      qvl::MakeLocalName(name, address.c_str(), database, mode);
      const int index = database.Add(address.c_str(), name);
      if (redirected) database.SetFinalUrl(index, ("http://h/moved/x.asp?id=" + std::to_string(i)).c_str());
    }
    benchmark::DoNotOptimize(database.Count());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_NameSharedAddresses(benchmark::State& state) {
  NameSharedAddresses(state, static_cast<qvl::TStorageMode>(state.range(1)), false);
}
void BM_NameRedirectedSharedAddresses(benchmark::State& state) {
  NameSharedAddresses(state, static_cast<qvl::TStorageMode>(state.range(1)), true);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (qvl::TStorageMode mode :
       {qvl::TStorageMode::smSingle, qvl::TStorageMode::smShort, qvl::TStorageMode::smLong}) {
    for (int count : {1000, 4000, 16000}) b->Args({count, static_cast<int>(mode)});
  }
}

}  // namespace

BENCHMARK(BM_NameSharedAddresses)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameRedirectedSharedAddresses)->Apply(Sizes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
