// generate_site OUTDIR PAGES [HOST:PORT]: writes the benchmark site into
// OUTDIR and prints what it wrote, for benchmarks that serve it with a real
// web server. HOST:PORT is the address the site will be served at, used in
// its absolute links.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/bench_site.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: generate_site OUTDIR PAGES [HOST:PORT]\n");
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
  if (argc == 4) options.host = argv[3];
  qvl::bench::SiteCounts counts;
  if (!qvl::bench::GenerateSite(argv[1], options, &counts)) return 1;
  std::printf("pages %d images %d other %d\n", counts.pages, counts.images, counts.otherFiles);
  return 0;
}
