#include "pages/local_segments.h"

#include <cstring>

#include "common/bounded.h"

namespace qvl {

namespace {
// A renamed segment keeps a visible trace of what it was: "." -> "_.", ".." -> "_..".
constexpr char kUnsafePrefix = '_';

// Appends one character when there is room for it and the terminator.
bool Put(char* out, std::size_t size, std::size_t* used, char c) {
  if (*used + 1 >= size) return false;
  out[(*used)++] = c;
  out[*used] = '\0';
  return true;
}
}  // namespace

bool IsUnsafeSegment(const char* segment, std::size_t length) {
  if (length == 0) return true;
  if (length == 1 && segment[0] == '.') return true;
  return length == 2 && segment[0] == '.' && segment[1] == '.';
}

void CopySafeName(char* out, std::size_t size, const char* name) {
  if (size == 0) return;
  out[0] = '\0';
  std::size_t used = 0;
  if (IsUnsafeSegment(name, std::strlen(name)) && !Put(out, size, &used, kUnsafePrefix)) return;
  for (const char* p = name; *p != '\0'; ++p) {
    if (!Put(out, size, &used, *p == '/' ? '_' : *p)) return;
  }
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
      if (!Put(out, size, &used, '/')) return;
      if (IsUnsafeSegment(p, length) && !Put(out, size, &used, kUnsafePrefix)) return;
      for (const char* q = p; q < end; ++q) {
        if (!Put(out, size, &used, *q)) return;
      }
    }
    p = end;
  }
}

}  // namespace qvl
