// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/local_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "crawl/url_database.h"
#include "pages/file_class.h"
#include "pages/link_filter.h"
#include "pages/local_reference.h"
#include "pages/local_segments.h"
#include "platform/confined_path.h"
#include "platform/disk_space.h"
#include "url/percent_escapes.h"
#include "url/url.h"

namespace qvl {

namespace {
// Every trailing "/": a base directory typed as "/web//" would otherwise give
// paths with an empty component, which the removal of unused files refuses.
void DropTrailingSlash(std::string* text) {
  while (!text->empty() && text->back() == '/') text->pop_back();
}

bool NameInUse(const UrlDatabase& database, const char* name, const char* address, TStorageMode mode) {
  switch (mode) {
    case TStorageMode::smSingle:
      return database.FindName(name) >= 0;
    case TStorageMode::smShort:
      return database.FindNameOnHost(name, address) >= 0;
    default:
      return database.FindNameInDirectory(name, address) >= 0;
  }
}

// Served as pages, yet a browser opening them from disk would not show them
// as HTML: stored as ".htm".
constexpr const char kServerPageExtensions[] = "asp;aspx;php;jsp;cfm;cgi;";

// A decoded escape may give any byte: none may split or hide the name.
void ReplaceUnsafeNameBytes(char* name) {
  for (char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') *p = '_';
  }
}

// Cuts a name to the longest that fits a file name, keeping its extension
// (a page cut before its ".htm" would open as text) and never cutting a
// UTF-8 character in two.
void FitFileName(char* name, std::size_t size) {
  const std::size_t length = std::strlen(name);
  if (length < size) return;
  const char* dot = std::strrchr(name, '.');
  const std::size_t extension = dot != nullptr && dot != name ? std::strlen(dot) : 0;
  // An extension too long to be one is cut with the rest.
  const std::size_t keep = extension < size / 4 ? extension : 0;
  std::size_t base = size - 1 - keep;
  while (base > 0 && (static_cast<unsigned char>(name[base]) & 0xC0) == 0x80) --base;
  std::memmove(name + base, name + length - keep, keep + 1);
}

// The file name in the address's path, decoded once, with the extension
// rules of stored names applied: every page ends in a name a browser opens
// as HTML, every other file keeps its own extension. Empty when the path
// names a directory. At most kPathPartSize - 1 bytes.
void FileNameOf(char (&out)[kPathPartSize], const char* path, bool hasQuery) {
  // The whole name first: a long one is cut only once its extension is known.
  const char* slash = std::strrchr(path, '/');
  const char* start = slash != nullptr ? slash + 1 : path;
  char name[kUrlPathSize + 8];
  CopyBounded(name, start, std::min(std::strcspn(start, ";?") + 1, sizeof name));
  out[0] = '\0';
  if (name[0] == '\0') return;
  DecodePercentEscapes(name);
  ReplaceUnsafeNameBytes(name);
  char extension[kExtensionSize];
  if (!GetFileExtension(extension, name)) {
    // Room for the extension it is given.
    FitFileName(name, kPathPartSize - 4);
    ReplaceFileExtension(name, sizeof name, "", "htm");
  } else if (InExtensionList(kServerPageExtensions, extension) ||
             (hasQuery && InExtensionList(kPageExtensions, extension))) {
    SetFileExtension(name, sizeof name, "htm");
  }
  FitFileName(name, kPathPartSize);
  CopyBounded(out, name);
}

void MakeUnique(char* out, const char* address, const UrlDatabase& database, TStorageMode mode) {
  if (!NameInUse(database, out, address, mode)) return;
  const char* dot = std::strrchr(out, '.');
  const std::string extension = (dot != nullptr && dot != out) ? std::string(dot) : std::string();
  std::string base(out, out + std::strlen(out) - extension.size());
  // Every candidate differs from the last, and the database is finite.
  for (long counter = database.CounterHint(base, extension, address, mode);; ++counter) {
    const std::string suffix = std::to_string(counter) + extension;
    const std::size_t room = kLocalNameSize - 1 > suffix.size() ? kLocalNameSize - 1 - suffix.size() : 0;
    const std::string candidate = base.substr(0, room) + suffix;
    CopyBounded(out, candidate.c_str(), kLocalNameSize);
    if (!NameInUse(database, out, address, mode)) {
      database.SetCounterHint(base, extension, address, mode, counter);
      return;
    }
  }
}
}  // namespace

StorageLayout MakeStorageLayout(const char* baseDir, const char* projectFile, TStorageMode mode,
                                const std::string& tempDir) {
  StorageLayout layout;
  layout.baseDir = baseDir;
  DropTrailingSlash(&layout.baseDir);
  const char* slash = std::strrchr(projectFile, '/');
  std::string name = slash != nullptr ? slash + 1 : projectFile;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  char safe[kLocalNameSize];
  CopySafeName(safe, sizeof safe, name.c_str());
  layout.projectName = safe;
  layout.mode = mode;
  layout.tempDir = tempDir;
  return layout;
}

// The directory below the base is the one that the link rewriter computes
// for references between stored pages. Built with base and pieces within
// one 256-byte buffer, as it once was, a long base directory could drop
// the directory part here but not there, and every link into it would break.
std::string LocalDirectory(const StorageLayout& layout, const char* address) {
  if (layout.mode == TStorageMode::smSingle) return layout.baseDir + "/" + layout.projectName;
  char relative[kRelativeDirectorySize];
  RelativeLocalDirectory(relative, layout.mode, address);
  return relative[0] != '\0' ? layout.baseDir + "/" + relative : layout.baseDir;
}

std::string LocalPath(const StorageLayout& layout, const char* address, const char* localName) {
  char name[kLocalNameSize + 4];
  CopySafeName(name, sizeof name, localName);
  // The base directory stays as the user gave it: the crawl creates it and
  // writes the index page there, which links into it.
  const std::string below = LocalDirectory(layout, address).substr(layout.baseDir.size()) + "/" + name;
  return layout.baseDir + ReplaceEncodedBlanks(below);
}

void MakeLocalName(char* out, const char* address, const UrlDatabase& database, TStorageMode mode) {
  UrlParts parts;
  const UrlPartMask mask = SplitUrl(address, &parts);
  const char* path = parts.path;
  char label[kHostNameSize];
  // Dropped: always true.
  (void)SplitHostPort(parts.netLoc, label, nullptr);
  for (char* p = label; *p != '\0'; ++p) {
    if (*p == '.' || *p == ':') *p = '_';
  }
  char name[kPathPartSize] = "";
  if (path[0] != '\0') FileNameOf(name, path, (mask & kUrlHasQuery) != 0);
  if (name[0] == '\0') std::snprintf(name, sizeof name, "%s.htm", label);
  CopySafeName(out, kLocalNameSize, name);
  MakeUnique(out, address, database, mode);
}

bool NameForType(char* out, const char* address, const char* localName, const char* extension,
                 const UrlDatabase& database, TStorageMode mode) {
  const std::size_t length = std::strlen(localName);
  if (extension[0] == '\0' || length < 4 || !EqualNoCase(localName + length - 4, ".htm")) return false;
  // Only a name the address did not give itself: a query address, one
  // without an extension, or a server's page name.
  char own[kExtensionSize];
  const bool hasQuery = std::strchr(address, '?') != nullptr;
  if (!hasQuery && GetUrlExtension(address, own) && !InExtensionList(kServerPageExtensions, own))
    return false;
  char name[kLocalNameSize + kExtensionSize];
  CopyBounded(name, localName, length - 4 + 1);
  // Dropped: the buffer has room for the name and its extension.
  (void)AppendBounded(name, ".");
  (void)AppendBounded(name, extension);
  FitFileName(name, kLocalNameSize);
  CopyBounded(out, name, kLocalNameSize);
  MakeUnique(out, address, database, mode);
  return true;
}

std::string CompanionFile(const StorageLayout& layout, CompanionKind kind) {
  const char* suffix = ".log";
  switch (kind) {
    case CompanionKind::Database:
      suffix = layout.mode == TStorageMode::smSingle  ? ".b0"
               : layout.mode == TStorageMode::smShort ? ".b1"
                                                      : ".b2";
      break;
    case CompanionKind::IndexPage:
      suffix = ".htm";
      break;
    case CompanionKind::EmailList:
      suffix = ".txt";
      break;
    case CompanionKind::Log:
      break;
    case CompanionKind::Validators:
      suffix = ".etg";
      break;
    case CompanionKind::PageLinks:
      suffix = ".lnk";
      break;
    case CompanionKind::Parts:
      suffix = ".parts";
      break;
  }
  return layout.baseDir + "/" + layout.projectName + suffix;
}

std::string TemporaryFile(const StorageLayout& layout, int slot) {
  return layout.tempDir + "/" + std::to_string(slot) + ".tmp";
}

namespace {
// A file in the way of a directory is said as such in the message.
IoResult IsDirectoryOrSay(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? IoResult{} : IoResult::Failed(ENOTDIR);
}
}  // namespace

// Level by level from the first component; stored sites get the user's
// usual permissions (the umask decides), unlike the private config folder.
IoResult CreateDirectories(const std::string& path) {
  struct stat info {};
  // Nearly every file of a crawl goes into a directory that exists already.
  if (::stat(path.c_str(), &info) == 0) return IsDirectoryOrSay(info);
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (!level.empty() && ::stat(level.c_str(), &info) != 0 && ::mkdir(level.c_str(), 0777) != 0)
      return IoResult::LastError();
    if (slash == std::string::npos) break;
  }
  if (::stat(path.c_str(), &info) != 0) return IoResult::LastError();
  return IsDirectoryOrSay(info);
}

void RemoveEmptyDirectories(const std::string& directory, const std::string& baseDir) {
  std::string base = baseDir;
  DropTrailingSlash(&base);
  std::string current = directory;
  DropTrailingSlash(&current);
  // Only the base directory itself and what lies below it may go.
  const auto inside = [&base](const std::string& dir) {
    return !base.empty() &&
           (dir == base ||
            (dir.size() > base.size() && dir.compare(0, base.size(), base) == 0 && dir[base.size()] == '/'));
  };
  // rmdir never takes a link itself, but a link on the way would lead it
  // elsewhere: each directory is checked by its real path.
  while (inside(current) && RealPathInside(current, base) && ::rmdir(current.c_str()) == 0) {
    const std::size_t slash = current.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    current.erase(slash);
  }
}

long FreeMegabytes(const char* path) {
  std::uint64_t bytes = 0;
  std::string probe = path;
  // The base directory may not exist yet: measure the nearest existing parent.
  while (!FreeDiskBytes(probe.c_str(), &bytes)) {
    const std::size_t slash = probe.rfind('/');
    if (slash == std::string::npos) return -1;
    probe = slash == 0 ? "/" : probe.substr(0, slash);
    if (probe == "/" && !FreeDiskBytes("/", &bytes)) return -1;
    if (probe == "/") break;
  }
  return static_cast<long>(bytes / 1024000u);
}

}  // namespace qvl
