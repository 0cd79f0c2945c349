// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/local_reference.h"

#include <cstring>
#include <string>

#include "common/bounded.h"
#include "pages/local_segments.h"
#include "url/percent_escapes.h"
#include "url/url.h"

namespace qvl {

namespace {

// A component runs to the next "/" or the end.
std::size_t ComponentLength(const char* p) {
  const char* end = std::strchr(p, '/');
  return end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
}

const char* SkipComponent(const char* p, std::size_t length) {
  p += length;
  return *p == '/' ? p + 1 : p;
}

void DropTrailingSlash(char* text) {
  const std::size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '/') text[length - 1] = '\0';
}

}  // namespace

void RelativeLocalDirectory(char* out, TStorageMode storageMode, const char* address) {
  out[0] = '\0';
  if (storageMode == TStorageMode::smSingle) return;
  // The file is stored under the address without its fragment, and a
  // fragment may hold "/" ("#/route"), so it must not reach the directory.
  char withoutFragment[kUrlSize];
  CopyBounded(withoutFragment, address);
  const int hash = FindFragment(withoutFragment);
  if (hash >= 0) withoutFragment[hash] = '\0';

  char hostPort[kHostSize];
  char path[kWebPathSize];
  if (!SplitWebAddress(withoutFragment, hostPort, path, nullptr)) return;
  char host[kHostNameSize];
  // Dropped: always true.
  (void)SplitHostPort(hostPort, host, nullptr);
  if (host[0] == '\0') return;
  CopySafeName(out, kRelativeDirectorySize, host);
  if (storageMode == TStorageMode::smShort) return;

  char directory[kPathPartSize];
  (void)SplitPathFile(path, directory, nullptr);
  char safeDirectory[kRelativeDirectorySize];
  SafeDirectoryPart(safeDirectory, sizeof safeDirectory, directory);
  // Dropped: what does not fit is left out whole.
  (void)AppendBounded(out, safeDirectory, kRelativeDirectorySize);
}

void RelativePath(char* out, const char* from, const char* to) {
  out[0] = '\0';
  if (std::strcmp(from, to) == 0) return;
  while (*from != '\0' && *to != '\0') {
    const std::size_t fromLength = ComponentLength(from);
    const std::size_t toLength = ComponentLength(to);
    if (fromLength != toLength || std::memcmp(from, to, fromLength) != 0) break;
    from = SkipComponent(from, fromLength);
    to = SkipComponent(to, toLength);
  }
  while (*from != '\0') {
    // Dropped: what does not fit is left out whole.
    (void)AppendBounded(out, "../", kRelativeDirectorySize);
    from = SkipComponent(from, ComponentLength(from));
  }
  (void)AppendBounded(out, to, kRelativeDirectorySize);
  DropTrailingSlash(out);
}

void LocalReference(char* out, TStorageMode storageMode, const char* pageAddress, const char* targetAddress,
                    const char* localName) {
  char fromDirectory[kRelativeDirectorySize];
  RelativeLocalDirectory(fromDirectory, storageMode, pageAddress);
  LocalReferenceFrom(out, storageMode, fromDirectory, targetAddress, localName);
}

void LocalReferenceFrom(char* out, TStorageMode storageMode, const char* pageDirectory,
                        const char* targetAddress, const char* localName) {
  char path[kRelativeDirectorySize];
  path[0] = '\0';
  if (storageMode != TStorageMode::smSingle) {
    char toDirectory[kRelativeDirectorySize];
    RelativeLocalDirectory(toDirectory, storageMode, targetAddress);
    RelativePath(path, pageDirectory, toDirectory);
  }
  // The name as the file is stored under it, even for a name read from an
  // older database.
  char name[kLocalReferenceSize];
  CopySafeName(name, sizeof name, localName);
  char joined[kLocalReferenceSize];
  if (path[0] == '\0') {
    CopyBounded(joined, name, kLocalReferenceSize);
  } else {
    CopyBounded(joined, path, kLocalReferenceSize);
    // Dropped: what does not fit is left out whole.
    (void)AppendBounded(joined, "/", kLocalReferenceSize);
    (void)AppendBounded(joined, name, kLocalReferenceSize);
  }
  std::string link;
  AppendLocalLink(link, joined, targetAddress);
  CopyBounded(out, link.c_str(), kLocalLinkSize);
}

void AppendLocalLink(std::string& out, const char* relativePath, const char* targetAddress) {
  if (std::strstr(relativePath, "%20") == nullptr) {
    AppendEncodedLink(out, relativePath, LinkPart::Path);
  } else {
    AppendEncodedLink(out, ReplaceEncodedBlanks(relativePath).c_str(), LinkPart::Path);
  }
  if (std::strchr(targetAddress, '#') == nullptr) return;
  const std::string fragment = UrlPieceOf(targetAddress, UrlPiece::Fragment);
  if (!fragment.empty()) {
    out += '#';
    AppendEncodedLink(out, fragment.c_str(), LinkPart::Fragment);
  }
}

}  // namespace qvl
