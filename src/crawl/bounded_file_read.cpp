// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/bounded_file_read.h"

#include <cstdio>

namespace qvl {

bool ReadBoundedFile(const char* path, std::size_t limit, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t n = 0;
  bool fits = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (text.size() + n > limit) {
      fits = false;
      break;
    }
    text.append(buffer, n);
  }
  const bool whole = fits && std::ferror(file) == 0;
  std::fclose(file);
  return whole;
}

}  // namespace qvl
