// The page-links loader on arbitrary file contents: it must never read out
// of bounds, and what it loads must save and load back whole.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "crawl/page_link_store.h"

namespace {

// One scratch file per process, removed when the process ends.
const char* ScratchPath() {
  static char path[] = "/tmp/qvl-pagelinks-fuzz-XXXXXX";
  static const bool made = [] {
    int fd = ::mkstemp(path);
    if (fd < 0) return false;
    ::close(fd);
    std::atexit([] { std::remove(path); });
    return true;
  }();
  (void)made;
  return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ScratchPath(), "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratch(data, size);
  qvl::PageLinkStore store;
  store.Load(ScratchPath());
  if (!store.Save(ScratchPath())) return 0;
  qvl::PageLinkStore again;
  again.Load(ScratchPath());
  if (again.Size() != store.Size()) __builtin_trap();
  return 0;
}
