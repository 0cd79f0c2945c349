// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "common/bounded.h"
#include "url/url.h"

namespace qvl {

void RemoveSingleDotSegments(char* path) {
  // Each "." is judged by its neighbours before the pass, so "././a" loses
  // both dots even though the first removal changes the second's neighbour.
  char before = '/';  // the start of the path counts like a preceding "/"
  std::size_t w = 0;
  std::size_t r = 0;
  while (path[r] != '\0') {
    const bool startsSegment = path[r] == '.' && before == '/';
    if (startsSegment && path[r + 1] == '/') {
      before = '/';
      r += 2;
      continue;
    }
    if (startsSegment && path[r + 1] == '\0') break;
    before = path[r];
    path[w++] = path[r++];
  }
  path[w] = '\0';
}

namespace {

bool IsDotDot(const char* segment, std::size_t length) {
  return length == 2 && segment[0] == '.' && segment[1] == '.';
}

// "/.." followed by "/" or the end of the path.
bool IsUpStep(const char* text) {
  return text[0] == '/' && text[1] == '.' && text[2] == '.' && (text[3] == '/' || text[3] == '\0');
}

}  // namespace

bool RemoveDotDotSegments(char* path) {
  bool removed = false;
  std::size_t w = 0;
  std::size_t r = 0;
  // A leading "/" is kept as the root: the empty text before it is no segment.
  bool atSegmentStart = path[0] != '/';
  for (;;) {
    if (atSegmentStart) {
      std::size_t end = r;
      while (path[end] != '/' && path[end] != '\0') ++end;
      if (!IsDotDot(path + r, end - r) && IsUpStep(path + end)) {
        // Drop "segment/.." and the "/" after it; the "/" before it stays.
        r = end + 3;
        if (path[r] == '/') ++r;
        removed = true;
        continue;
      }
      atSegmentStart = false;
    }
    const char c = path[r];
    if (c == '\0') break;
    path[w++] = c;
    ++r;
    atSegmentStart = c == '/';
  }
  path[w] = '\0';
  return removed;
}

namespace {

// Deletes every occurrence of pattern, left to right; true when any was.
bool DeleteEvery(char* text, const char* pattern) {
  const std::size_t length = std::strlen(pattern);
  bool deleted = false;
  std::size_t w = 0;
  std::size_t r = 0;
  while (text[r] != '\0') {
    if (std::strncmp(text + r, pattern, length) == 0) {
      r += length;
      deleted = true;
    } else {
      text[w++] = text[r++];
    }
  }
  text[w] = '\0';
  return deleted;
}

}  // namespace

bool RemoveDotSequences(char* path) {
  const bool parents = DeleteEvery(path, "../");
  const bool currents = DeleteEvery(path, "./");
  return parents || currents;
}

void RemoveDotSegments(char* path) {
  RemoveSingleDotSegments(path);
  while (RemoveDotDotSegments(path)) {
  }
  while (RemoveDotSequences(path)) {
  }
}

void MergeRelativePath(char* out, const char* basePath, const char* relPath) {
  char merged[kUrlPathSize];
  CopyBounded(merged, basePath);
  char* lastSlash = std::strrchr(merged, '/');
  if (lastSlash != nullptr) {
    lastSlash[1] = '\0';
  } else {
    merged[0] = '\0';
  }
  // Dropped: what does not fit is left out whole.
  (void)AppendBounded(merged, relPath);
  RemoveDotSegments(merged);
  CopyBounded(out, merged, kUrlPathSize);
}

}  // namespace qvl
