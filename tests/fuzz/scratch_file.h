// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch file for loader fuzz targets: the loaders read from a path, so
// each input is written to one file made per process.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qvl::fuzz {

// One scratch file per process, removed when the process ends.
inline const char* ScratchPath() {
  static char path[] = "/tmp/qvl-loader-fuzz-XXXXXX";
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

inline void WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ScratchPath(), "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace qvl::fuzz
