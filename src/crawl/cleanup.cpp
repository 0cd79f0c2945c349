// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/cleanup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "pages/local_segments.h"
#include "platform/confined_path.h"

namespace qvl {

namespace {

// Records looked at between two progress reports.
constexpr int kProgressEvery = 256;

// The file counts as removed when nothing is there or deleting it worked.
// lstat, so that a link is removed itself and its target is never touched.
bool RemoveFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

bool IsInsideDirectory(const char* path, const char* base) {
  std::size_t baseLength = std::strlen(base);
  while (baseLength > 0 && base[baseLength - 1] == '/') --baseLength;
  if (baseLength == 0 || std::strncmp(path, base, baseLength) != 0 || path[baseLength] != '/') return false;
  const char* p = path + baseLength;
  while (*p == '/') {
    const char* segment = p + 1;
    const char* end = std::strchr(segment, '/');
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - segment) : std::strlen(segment);
    if (IsUnsafeSegment(segment, length)) return false;
    p = segment + length;
  }
  return true;
}

int CountUnusedFiles(const UrlDatabase& database, const StorageLayout& layout,
                     const std::function<void(int done, int total)>& progress) {
  int count = 0;
  for (int i = 0; i < database.Count(); ++i) {
    if (progress && (i + 1) % kProgressEvery == 0) progress(i + 1, database.Count());
    const UrlRecord& record = database.Get(i);
    if (!record.unvisited) continue;
    const std::string path = LocalPath(layout, record.Url().c_str(), record.LocalName().c_str());
    struct stat info {};
    count += ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? 1 : 0;
  }
  if (progress) progress(database.Count(), database.Count());
  return count;
}

std::string RemovalQuestion(int count) {
  char text[200];
  if (count == 1) {
    std::snprintf(text, sizeof text,
                  "1 stored file is no longer linked from the project's pages.\nRemove it?");
  } else {
    std::snprintf(text, sizeof text,
                  "%d stored files are no longer linked from the project's pages.\nRemove them?", count);
  }
  return text;
}

int RemoveUnusedFiles(UrlDatabase& database, const StorageLayout& layout,
                      const std::function<void(int done, int total)>& progress) {
  const int before = database.Count();
  int looked = 0;
  // One pass in database order; the names and directories come from the
  // stored records, so each path is checked again before anything is deleted.
  database.RemoveWhere([&layout, &progress, &looked, before](const UrlRecord& record) {
    if (progress && ++looked % kProgressEvery == 0) progress(looked, before);
    if (!record.unvisited) return false;
    const std::string path = LocalPath(layout, record.Url().c_str(), record.LocalName().c_str());
    if (!IsInsideDirectory(path.c_str(), layout.baseDir.c_str())) return false;
    // A directory of the copy replaced by a link to one outside: the file
    // there bears the copy's name, yet is not the copy's.
    const std::string directory = path.substr(0, path.rfind('/'));
    if (!RealPathInside(directory, layout.baseDir)) return false;
    const bool removed = RemoveFile(path);
    // The directory of the path after its "%20" became blanks: the one the
    // crawl created.
    RemoveEmptyDirectories(directory, layout.baseDir);
    return removed;
  });
  if (progress) progress(before, before);
  return before - database.Count();
}

}  // namespace qvl
