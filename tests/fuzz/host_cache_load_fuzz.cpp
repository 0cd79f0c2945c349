// The host cache loader on arbitrary file contents: it must never read out
// of bounds, must keep its limits, and what it loads must save and load
// back unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "net/host_cache.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/qvl-hostcache-fuzz-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    return std::string(pattern);
  }();
  return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratch(data, size);
  qvl::HostCache cache;
  if (!cache.Load(ScratchPath().c_str())) {
    if (cache.Count() != 0) __builtin_trap();
    return 0;
  }
  if (cache.Count() > qvl::HostCache::kCapacity) __builtin_trap();
  for (int i = 0; i < cache.Count(); ++i) {
    if (cache.At(i).name.size() > static_cast<std::size_t>(qvl::HostCache::kLoadedNameMax)) __builtin_trap();
  }
  if (!cache.Save(ScratchPath().c_str())) return 0;
  qvl::HostCache again;
  if (!again.Load(ScratchPath().c_str()) || again.Count() != cache.Count()) __builtin_trap();
  for (int i = 0; i < cache.Count(); ++i) {
    if (again.At(i).name != cache.At(i).name || again.At(i).address != cache.At(i).address) __builtin_trap();
  }
  return 0;
}
