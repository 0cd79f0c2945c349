// SPDX-License-Identifier: GPL-3.0-or-later
// Link rules and e-mail collection on inputs shaped like real pages.
// Reports items per second: links tested, or bytes of page text scanned.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/bounded.h"
#include "pages/email_collector.h"
#include "pages/link_filter.h"
#include "project/entry.h"

namespace {

// Gives 200 links, four shapes for each of 50 numbers. Against the lists in SiteEntry, the cdn
// links fit an include pattern and the cgi-bin links an exclude pattern, while the pages and the
// upper-case .JPG files fit neither list.
std::vector<std::string> PageLinks() {
  std::vector<std::string> links;
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    links.push_back("http://www.example.com/docs/section" + n + "/page" + n + ".html");
    links.push_back("http://www.example.com/images/photo" + n + ".JPG");
    links.push_back("http://cdn.example.net/static/script" + n + ".js?v=" + n);
    links.push_back("http://www.example.com/cgi-bin/search.asp?q=item" + n + "#results");
  }
  return links;
}

qvl::TEntry SiteEntry() {
  qvl::TEntry entry;
  qvl::CopyBounded(entry.URL, "http://www.example.com/docs/index.html");
  // Spaces separate the patterns, so the one that contains a space stands in quotes.
  qvl::CopyBounded(entry.Include, "*.gif *.png \"*/my docs/*\" http://cdn.example.net/static/*");
  qvl::CopyBounded(entry.Exclude, "*/cgi-bin/* *.exe *?print=1");
  entry.Images = 1;
  entry.SameDir = 1;
  return entry;
}

void BM_TestLink(benchmark::State& state) {
  const std::vector<std::string> links = PageLinks();
  const qvl::TEntry entry = SiteEntry();
  int fetched = 0;
  for (auto _ : state) {
    for (const auto& link : links) {
      int fileClass = 0;
      // Summing the answers gives each call a result that is used; DoNotOptimize after the loop
      // keeps the sum, and with it the calls, from being dropped.
      fetched += qvl::TestLink(link.c_str(), entry, fileClass) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(fetched);
  // One iteration tests the whole list, so 10 iterations count as 2000 items and the rate reads as
  // links per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(links.size()));
}
BENCHMARK(BM_TestLink);

std::string PageText() {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    text += "<p class=\"contact\">For questions about product " + n +
            " please write to <a href=\"mailto:support" + n +
            "@example.com\">our support team</a> or call us.</p>\n"
            "<td>Sales office, 12 Main Street, open 9:00-17:00; fax (555) 0100-" +
            n + "</td>\n";
  }
  return text;
}

// The collector is made inside the loop, so its construction is timed and each pass starts without
// the page's 40 mailto addresses, support0 to support39.
void BM_CollectEmails(benchmark::State& state) {
  const std::string text = PageText();
  for (auto _ : state) {
    qvl::EmailCollector collector(true);
    qvl::CollectEmails(collector, text.data(), text.size());
    benchmark::DoNotOptimize(collector.count);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CollectEmails);

// The common case once a crawl is under way: the addresses are already held.
void BM_CollectEmailsKnown(benchmark::State& state) {
  const std::string text = PageText();
  qvl::EmailCollector collector(true);
  // This pass has to stay ahead of the loop and outside the timing: it fills the one collector
  // that all iterations share, so that the timed passes meet only addresses it has been given
  // before.
  qvl::CollectEmails(collector, text.data(), text.size());
  for (auto _ : state) {
    qvl::CollectEmails(collector, text.data(), text.size());
    benchmark::DoNotOptimize(collector.count);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CollectEmailsKnown);

}  // namespace

BENCHMARK_MAIN();
