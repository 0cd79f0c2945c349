// SPDX-License-Identifier: GPL-3.0-or-later
// The host cache loader on arbitrary file contents: it must never read out
// of bounds, must keep its limits, and what it loads must save and load
// back unchanged.
#include <cstdint>

#include "net/host_cache.h"
#include "scratch_file.h"

using qvl::fuzz::ScratchPath;
using qvl::fuzz::WriteScratch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratch(data, size);
  qvl::HostCache cache;
  if (!cache.Load(ScratchPath())) {
    if (cache.Count() != 0) __builtin_trap();
    return 0;
  }
  if (cache.Count() > qvl::HostCache::kCapacity) __builtin_trap();
  for (int i = 0; i < cache.Count(); ++i) {
    if (cache.At(i).name.size() > static_cast<std::size_t>(qvl::HostCache::kLoadedNameMax)) __builtin_trap();
  }
  if (!cache.Save(ScratchPath())) return 0;
  qvl::HostCache again;
  if (!again.Load(ScratchPath()) || again.Count() != cache.Count()) __builtin_trap();
  for (int i = 0; i < cache.Count(); ++i) {
    if (again.At(i).name != cache.At(i).name || again.At(i).address != cache.At(i).address) __builtin_trap();
  }
  return 0;
}
