// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/bounded_file_read.h"

#include <cstdio>
#include <string>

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
  // Read only: what came is judged already.
  (void)std::fclose(file);
  return whole;
}

bool ForEachLineOfBoundedFile(const char* path, std::size_t limit,
                              const std::function<bool(std::string_view)>& line) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::string carried;  // the start of a line the last piece cut
  std::size_t total = 0;
  std::size_t n = 0;
  bool fits = true;
  bool going = true;
  while (going && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    total += n;
    if (total > limit) {
      fits = false;
      break;
    }
    std::string_view piece(buffer, n);
    for (std::size_t end = piece.find('\n'); going && end != std::string_view::npos; end = piece.find('\n')) {
      if (carried.empty()) {
        going = line(piece.substr(0, end));
      } else {
        carried.append(piece.substr(0, end));
        going = line(carried);
        carried.clear();
      }
      piece.remove_prefix(end + 1);
    }
    if (going) carried.append(piece);
  }
  const bool whole = fits && std::ferror(file) == 0;
  // Read only: what came is judged already.
  (void)std::fclose(file);
  return whole;
}

bool ForEachLineAfterHeader(const char* path, std::size_t limit, std::string_view header,
                            const std::function<bool(std::string_view)>& line) {
  bool first = true;
  bool ours = false;
  const bool whole = ForEachLineOfBoundedFile(path, limit, [&](std::string_view text) {
    if (!first) return line(text);
    first = false;
    ours = text == header;
    return ours;
  });
  return whole && ours;
}

bool IsPlainText(std::string_view text, std::size_t limit) {
  if (text.size() >= limit) return false;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace qvl
