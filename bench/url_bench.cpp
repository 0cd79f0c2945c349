// SPDX-License-Identifier: GPL-3.0-or-later
// Link resolution runs for every link of every page; this measures how many
// resolutions per second it manages on the kinds of links pages contain.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "url/url.h"

namespace {

// One resolution to time: a reference as written in a page, and the address of the page it stands
// in.
struct LinkCase {
  const char* link;
  const char* base;
};

const LinkCase kSameDirectory[] = {
    {"about.htm", "http://www.example.com/docs/guide/index.html"},
    {"images/logo.gif", "http://www.example.com/docs/guide/index.html"},
    {"./chapter2.html", "http://www.example.com/docs/guide/chapter1.html"},
};
// Dot segments that have to be removed against the base. Under the standard URL rules the last
// one, taken from /x/y/z/, comes to /x/y/b/c.htm.
const LinkCase kParent[] = {
    {"../index.html", "http://www.example.com/docs/guide/chapter1.html"},
    {"../../css/site.css", "http://www.example.com/docs/guide/chapter1.html"},
    {"../a/../b/./c.htm", "http://www.example.com/x/y/z/page.htm"},
};
// References that drop the path of the base; the one with two slashes replaces the host as well
// and takes just the scheme from the base.
const LinkCase kRootAndNetwork[] = {
    {"/", "http://www.example.com/docs/guide/index.html"},
    {"/cgi-bin/search.pl?q=site+copier&lang=en", "http://www.example.com/docs/index.html"},
    {"//cdn.example.net/lib/v2/script.js", "http://www.example.com/docs/index.html"},
};
// References without a path of their own, set against bases that already carry a query or
// parameters, so the resolver has to decide what of the base is kept.
const LinkCase kQueryAndFragment[] = {
    {"#section-4", "http://www.example.com/docs/faq.html?lang=en"},
    {"?page=2&sort=date", "http://www.example.com/forum/list.php?page=1"},
    {";jsessionid=0A1B2C3D", "http://www.example.com/shop/cart;jsessionid=99?item=5"},
};
// Links with their own scheme, for which the base supplies nothing; the mailto one has no host or
// path hierarchy at all.
const LinkCase kAbsolute[] = {
    {"http://www.other.org/path/to/file.zip", "http://www.example.com/index.html"},
    {"HTTP://Mixed.Case.Host/Some/Path/../Page.HTM", "http://www.example.com/"},
    {"mailto:webmaster@example.com", "http://www.example.com/contact.html"},
};

// N is deduced from the table, so adding a case needs no other change. Items are iterations times
// N, which makes the reported rate one per link and keeps tables of different lengths comparable.
template <std::size_t N>
void RunCases(benchmark::State& state, const LinkCase (&cases)[N]) {
  char out[qvl::kUrlSize];
  for (auto _ : state) {
    for (const LinkCase& c : cases) {
      qvl::ResolveUrl(out, c.link, c.base);
      // Makes the compiler treat the buffer as used; without it the work could be optimised away.
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(N));
}

void BM_ResolveSameDirectory(benchmark::State& state) { RunCases(state, kSameDirectory); }
void BM_ResolveParent(benchmark::State& state) { RunCases(state, kParent); }
void BM_ResolveRootAndNetwork(benchmark::State& state) { RunCases(state, kRootAndNetwork); }
void BM_ResolveQueryAndFragment(benchmark::State& state) { RunCases(state, kQueryAndFragment); }
void BM_ResolveAbsolute(benchmark::State& state) { RunCases(state, kAbsolute); }

// A long, deep base as crawls of generated sites produce them.
void BM_ResolveDeepBase(benchmark::State& state) {
  // Built before the timed loop, so only the resolution is measured. strcat checks no bounds: 22
  // characters of scheme and host, 60 times 8 and a tail of 35 make 537, so kUrlSize must be at
  // least 538 with the terminator.
  std::vector<char> base(qvl::kUrlSize, '\0');
  std::snprintf(base.data(), base.size(), "http://www.example.com");
  for (int i = 0; i < 60; ++i) std::strcat(base.data(), "/segment");
  std::strcat(base.data(), "/page.html?session=abcdef0123456789");
  char out[qvl::kUrlSize];
  for (auto _ : state) {
    qvl::ResolveUrl(out, "../../../../other/./file.htm", base.data());
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Times UrlKey alone, on an address with a fragment; one item per iteration gives calls per
// second.
void BM_UrlKey(benchmark::State& state) {
  char key[qvl::kUrlSize];
  for (auto _ : state) {
    qvl::UrlKey(key, "http://www.example.com/docs/guide/index.html#top");
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_ResolveSameDirectory);
BENCHMARK(BM_ResolveParent);
BENCHMARK(BM_ResolveRootAndNetwork);
BENCHMARK(BM_ResolveQueryAndFragment);
BENCHMARK(BM_ResolveAbsolute);
BENCHMARK(BM_ResolveDeepBase);
BENCHMARK(BM_UrlKey);

BENCHMARK_MAIN();
