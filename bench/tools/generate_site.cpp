// SPDX-License-Identifier: GPL-3.0-or-later
// generate_site OUTDIR PAGES: writes the benchmark site of the crawl
// benchmark into OUTDIR, for measurements that serve it with a real web
// server, and prints what it holds: the start page's server path, then the
// number of pages and of other files.
#include <cstdio>
#include <cstdlib>

#include "support/site_generator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate_site OUTDIR PAGES\n");
    return 2;
  }
  char* end = nullptr;
  const long pages = std::strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || pages < 1 || pages > 1000000) {
    std::fprintf(stderr, "generate_site: PAGES must be a number from 1 to 1000000\n");
    return 2;
  }
  qvl::bench::SiteOptions options;
  options.pages = static_cast<int>(pages);
  const qvl::bench::GeneratedSite site = qvl::bench::GenerateSite(argv[1], options);
  if (site.pages.empty()) return 1;
  std::printf("start %s\npages %zu\nfiles %zu\n", site.pages[0].c_str(), site.pages.size(),
              site.files.size());
  return 0;
}
