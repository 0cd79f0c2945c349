// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/local_segments.h"

#include <cstring>

namespace qvl {

namespace {
// A renamed segment keeps a visible trace of what it was: "." -> "_.", ".." -> "_..".
constexpr char kUnsafePrefix = '_';

// Every stored file name has an extension, so a directory named "guide.html"
// or "v2.0" could meet a file of that name in its parent: the server sends
// "guide.html" as a redirect to "guide.html/", whose pages then need the
// directory. A trailing "." leaves no extension, so no file name matches it,
// and since every dotted segment gets one, no two segments meet either.
bool MayNameAFile(const char* segment, std::size_t length) {
  return length > 1 && std::memchr(segment + 1, '.', length - 1) != nullptr;
}
}  // namespace

bool IsUnsafeSegment(const char* segment, std::size_t length) {
  if (length == 0) return true;
  if (length == 1 && segment[0] == '.') return true;
  return length == 2 && segment[0] == '.' && segment[1] == '.';
}

void CopySafeName(char* out, std::size_t size, const char* name) {
  if (size == 0) return;
  std::size_t used = 0;
  for (const char* p = name; *p != '\0' && used + 1 < size; ++p) out[used++] = (*p == '/') ? '_' : *p;
  out[used] = '\0';
  if (!IsUnsafeSegment(out, used) || size < 2) return;
  // Checked after the cut, since cutting "..x" leaves "..".
  if (used + 1 >= size) --used;
  std::memmove(out + 1, out, used);
  out[0] = kUnsafePrefix;
  out[used + 1] = '\0';
}

void SafeDirectoryPart(char* out, std::size_t size, const char* urlDirectory) {
  if (size == 0) return;
  out[0] = '\0';
  std::size_t used = 0;
  const char* p = urlDirectory;
  while (*p != '\0') {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    const std::size_t length = static_cast<std::size_t>(end - p);
    if (length > 0) {
      const bool unsafe = IsUnsafeSegment(p, length);
      const bool marked = !unsafe && MayNameAFile(p, length);
      const std::size_t need = 1 + (unsafe ? 1 : 0) + length + (marked ? 1 : 0);
      // A segment that does not fit is left out whole, so no cut can leave "..".
      if (used + need >= size) return;
      out[used++] = '/';
      if (unsafe) out[used++] = kUnsafePrefix;
      std::memcpy(out + used, p, length);
      used += length;
      if (marked) out[used++] = '.';
      out[used] = '\0';
    }
    p = end;
  }
}

}  // namespace qvl
