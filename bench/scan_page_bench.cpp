// SPDX-License-Identifier: GPL-3.0-or-later
// Every fetched page is copied through the scanner and every link tag goes
// through the rewriter; this measures the bytes per second of a scan for a
// page of plain text and for a page dense with links, in one call and in
// the two steps a worker takes (its links read, then its copy written).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bounded.h"
#include "pages/html_scanner.h"
#include "pages/link_registry.h"
#include "pages/page_scan.h"
#include "project/project.h"

namespace {

class NameFromPath final : public qvl::LinkRegistry {
 public:
  bool RegisterLink(const char* absolute, int, bool, int, qvl::LinkPlace& place) override {
    const char* slash = std::strrchr(absolute, '/');
    qvl::CopyBounded(place.localName, slash != nullptr ? slash + 1 : absolute);
    return true;
  }
};

std::string TextPage() {
  std::string page = "<html><head><title>Plain</title></head><body>\n";
  // The shift binds tighter than the comparison, so the limit is 1048576 bytes; the page ends up
  // past it by less than one paragraph.
  while (page.size() < 1 << 20)
    page += "<p>Some paragraph text, with words and punctuation; no links here.</p>\n";
  return page;
}

std::string LinkPage() {
  std::string page = "<html><head><title>Links</title></head><body>\n";
  // The size ends the loop, not the number, which only makes the link and image names of each
  // round distinct.
  for (int i = 0; page.size() < 1 << 20; ++i) {
    const std::string n = std::to_string(i);
    page += "<a class=\"nav\" href=\"../docs/page" + n + ".htm#s\">Page " + n + "</a> <img src=\"img/i" + n +
            ".gif\" alt=\"\">\n";
  }
  return page;
}

enum class Form { OneCall, TwoSteps, LinksOnly };

void ScanBench(benchmark::State& state, const std::string& page, Form form = Form::OneCall) {
  char dir[] = "/tmp/qvl-scan-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string input = std::string(dir) + "/in.tmp";
  const std::string output = std::string(dir) + "/out.htm";
  std::FILE* file = std::fopen(input.c_str(), "wb");
  std::fwrite(page.data(), 1, page.size(), file);
  std::fclose(file);

  auto project = qvl::NewProject();
  project->StorageMode = qvl::TStorageMode::smLong;
  auto entry = qvl::NewEntry();
  qvl::CopyBounded(entry->URL, "http://www.example.com/site/index.htm");
  entry->Images = 1;
  if (project->Entries.Append(std::move(entry)) < 0) std::abort();
  NameFromPath registry;
  char title[qvl::kPageTitleCapacity];
  qvl::PageContext context;
  context.inputPath = input.c_str();
  context.outputPath = output.c_str();
  context.page = {"http://www.example.com/site/a/index.htm", 1, "index.htm", false, 0};
  context.location = context.page;
  context.project = project.get();
  context.title = title;
  context.titleCapacity = sizeof title;
  context.followLinks = true;
  context.registry = &registry;

  std::vector<qvl::PageLinkAnswer> answers;
  for (auto _ : state) {
    if (form == Form::OneCall) {
      benchmark::DoNotOptimize(qvl::ScanPage(context));
      continue;
    }
    qvl::PageScan scan(context, qvl::ScanSubject::Page);
    benchmark::DoNotOptimize(scan.ReadLinks());
    if (form == Form::LinksOnly) continue;
    qvl::RegisterPageLinks(scan.Links(), registry, answers);
    benchmark::DoNotOptimize(scan.Write(answers));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  ::unlink(input.c_str());
  ::unlink(output.c_str());
  ::rmdir(dir);
}

void BM_ScanTextPage(benchmark::State& state) { ScanBench(state, TextPage()); }
void BM_ScanLinkPage(benchmark::State& state) { ScanBench(state, LinkPage()); }
void BM_ScanLinkPageInTwoSteps(benchmark::State& state) { ScanBench(state, LinkPage(), Form::TwoSteps); }
void BM_ReadLinkPageLinks(benchmark::State& state) { ScanBench(state, LinkPage(), Form::LinksOnly); }

BENCHMARK(BM_ScanTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLinkPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLinkPageInTwoSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinkPageLinks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
