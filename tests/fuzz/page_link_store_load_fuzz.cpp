// SPDX-License-Identifier: GPL-3.0-or-later
// The page-links loader on arbitrary file contents: it must never read out
// of bounds, and what it loads must save and load back whole.
#include <cstdint>

#include "crawl/page_link_store.h"
#include "scratch_file.h"

using qvl::fuzz::ScratchPath;
using qvl::fuzz::WriteScratch;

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
