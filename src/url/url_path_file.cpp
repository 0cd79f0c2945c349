// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "url/url.h"
#include "url/url_span.h"

namespace qvl {

namespace {

// Only this much of a path is looked at when splitting off the file name.
constexpr std::size_t kPathLookLength = kPathPartSize - 1;

// The usable dot of a file name: its last ".", unless that is at index 0.
char* ExtensionDot(char* name) {
  char* dot = std::strrchr(name, '.');
  return (dot != nullptr && dot != name) ? dot : nullptr;
}

// Appends as much of text as fits into name (size bytes).
void AppendCut(char* name, std::size_t size, const char* text) {
  const std::size_t length = std::strlen(name);
  if (length + 1 >= size) return;
  CopyBounded(name + length, text, size - length);
}

}  // namespace

bool SplitPathFile(const char* path, char* directory, char* fileName) {
  const int looked = static_cast<int>(strnlen(path, kPathLookLength));
  int lastSlash = -1;
  for (int i = 0; i < looked; ++i) {
    if (path[i] == '/') lastSlash = i;
  }
  // The directory keeps its slash and is empty when there is none, as lastSlash is then -1:
  // /a/b.htm;x gives /a/ and b.htm.
  CopySpan(directory, kPathPartSize, path, 0, lastSlash);
  int nameEnd = lastSlash + 1;
  while (nameEnd < looked && path[nameEnd] != '?' && path[nameEnd] != ';') ++nameEnd;
  CopySpan(fileName, kPathPartSize, path, lastSlash + 1, nameEnd - 1);
  return true;
}

bool GetFileExtension(char* extension, const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot != nullptr && dot != name) {
    CopyBounded(extension, dot + 1, kExtensionSize);
  } else {
    extension[0] = '\0';
  }
  return extension[0] != '\0';
}

bool GetUrlExtension(const char* url, char* extension) {
  // Only the path is wanted: no other piece is copied.
  const UrlSpan span = SplitUrlSpans(url).path;
  char path[kUrlPathSize];
  CopySpan(path, sizeof path, url, span.first, span.last);
  char fileName[kPathPartSize];
  // Dropped: always true.
  (void)SplitPathFile(path, nullptr, fileName);
  return GetFileExtension(extension, fileName);
}

bool SetFileExtension(char* name, std::size_t size, const char* extension) {
  char* dot = ExtensionDot(name);
  if (dot != nullptr) {
    // The dot stays and only what follows is replaced: a.htm with gif becomes a.gif.
    dot[1] = '\0';
  } else {
    AppendCut(name, size, ".");
  }
  AppendCut(name, size, extension);
  return true;
}

bool ReplaceFileExtension(char* name, std::size_t size, const char* oldExtension, const char* newExtension) {
  char current[kExtensionSize];
  GetFileExtension(current, name);
  // The size test also keeps size - 1 below from wrapping round.
  if (size == 0 || !EqualNoCase(current, oldExtension)) return false;
  // limit counts the terminating zero.
  const std::size_t limit = size - 1 < kMaxReplacedNameLength ? size : kMaxReplacedNameLength + 1;
  char* dot = ExtensionDot(name);
  if (dot != nullptr) {
    dot[1] = '\0';
  } else {
    AppendCut(name, limit, ".");  // without room for the dot nothing follows
  }
  AppendCut(name, limit, newExtension);
  // A name that was too long from the start got nothing appended and is cut here.
  if (std::strlen(name) >= limit) name[limit - 1] = '\0';
  return true;
}

bool SameHost(const char* a, const char* b) {
  char hostA[kHostSize];
  char hostB[kHostSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(a, hostA, nullptr, nullptr);
  (void)SplitWebAddress(b, hostB, nullptr, nullptr);
  return EqualNoCase(hostA, hostB);
}

namespace {

// Host and directory of a web address; both empty when it is none.
struct HostDirectory {
  char host[kHostSize];
  char directory[kPathPartSize];
};

void TakeHostDirectory(const char* url, HostDirectory* out) {
  char path[kWebPathSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(url, out->host, path, nullptr);
  // Dropped: always true.
  (void)SplitPathFile(path, out->directory, nullptr);
}

}  // namespace

bool SameHostAndDirectory(const char* a, const char* b) {
  HostDirectory first;
  HostDirectory second;
  TakeHostDirectory(a, &first);
  TakeHostDirectory(b, &second);
  return EqualNoCase(first.host, second.host) && EqualNoCase(first.directory, second.directory);
}

bool SameHostUnderDirectory(const char* start, const char* link) {
  HostDirectory base;
  HostDirectory candidate;
  TakeHostDirectory(start, &base);
  TakeHostDirectory(link, &candidate);
  // A non-empty base directory ends in a slash, so /doc/ does not take in /docs/; an empty one
  // takes in the whole host.
  return EqualNoCase(base.host, candidate.host) && StartsWithNoCase(candidate.directory, base.directory);
}

}  // namespace qvl
