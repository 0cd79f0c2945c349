// SPDX-License-Identifier: GPL-3.0-or-later
// Splits arbitrary text as an address, in both families of splitting, and
// joins the general pieces again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "url/url.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The mask and the text must tell the same story: a piece is non-empty exactly when its bit is
// set. A query bit with an empty query fails, and so does query text without the bit.
void CheckPiece(const char* piece, std::size_t size, qvl::UrlPartMask mask, qvl::UrlPartMask bit) {
  Check(std::strlen(piece) < size);
  Check((piece[0] != '\0') == ((mask & bit) != 0));
}

void SplitGeneral(const char* url) {
  qvl::UrlParts parts;
  const qvl::UrlPartMask mask = qvl::SplitUrl(url, &parts);
  Check((mask & ~0x3F) == 0);
  CheckPiece(parts.scheme, sizeof parts.scheme, mask, qvl::kUrlHasScheme);
  CheckPiece(parts.netLoc, sizeof parts.netLoc, mask, qvl::kUrlHasNetLoc);
  CheckPiece(parts.path, sizeof parts.path, mask, qvl::kUrlHasPath);
  CheckPiece(parts.params, sizeof parts.params, mask, qvl::kUrlHasParams);
  CheckPiece(parts.query, sizeof parts.query, mask, qvl::kUrlHasQuery);
  CheckPiece(parts.fragment, sizeof parts.fragment, mask, qvl::kUrlHasFragment);
  Check(qvl::SplitUrl(url, nullptr) == mask);
  Check(qvl::UrlPieceOf(url, qvl::UrlPiece::Scheme) == parts.scheme);
  Check(qvl::UrlPieceOf(url, qvl::UrlPiece::Path) == parts.path);
  Check(qvl::UrlPieceOf(url, qvl::UrlPiece::Fragment) == parts.fragment);

  char composed[qvl::kUrlSize];
  qvl::ComposeUrl(composed, parts);
  Check(std::strlen(composed) < qvl::kUrlSize);

  char extension[qvl::kExtensionSize];
  const bool hasExtension = qvl::GetUrlExtension(url, extension);
  Check(std::strlen(extension) < sizeof extension && hasExtension == (extension[0] != '\0'));
}

void SplitWeb(const char* url) {
  char host[qvl::kHostSize];
  char path[qvl::kWebPathSize];
  char query[qvl::kWebQuerySize];
  const bool web = qvl::SplitWebAddress(url, host, path, query);
  Check(web || (host[0] == '\0' && path[0] == '\0' && query[0] == '\0'));
  Check(std::strlen(host) < sizeof host && std::strlen(path) < sizeof path &&
        std::strlen(query) < sizeof query);

  char target[qvl::kRequestTargetSize];
  Check(qvl::SplitRequestTarget(url, nullptr, target) == web);
  Check(std::strlen(target) < sizeof target);

  char hostName[qvl::kHostNameSize];
  int port = 0;
  // Dropped: always true.
  (void)qvl::SplitHostPort(host, hostName, &port);
  Check(std::strlen(hostName) < sizeof hostName);

  char directory[qvl::kPathPartSize];
  char file[qvl::kPathPartSize];
  (void)qvl::SplitPathFile(url, directory, file);
  Check(std::strlen(directory) < sizeof directory && std::strlen(file) < sizeof file);
  static_cast<void>(qvl::SameHostUnderDirectory(url, url));  // any answer, no fault
}

void CopyRun(const char* url, std::size_t length) {
  // Room for 500 characters and the terminator.
  char run[501];
  // length counts the whole input, so it can reach past an embedded NUL. For the five bytes "ab",
  // NUL, "cd", a plain copy would report 5 kept while strlen sees 2, and the check would fail.
  const std::size_t kept = qvl::CopyUrlRun(run, 500, url, length);
  Check(kept <= 500 && kept == std::strlen(run));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The copy supplies the terminator that the raw bytes lack; the splitters see the text up to the
  // first NUL.
  const std::string input(reinterpret_cast<const char*>(data), size);
  SplitGeneral(input.c_str());
  SplitWeb(input.c_str());
  CopyRun(input.c_str(), input.size());
  return 0;
}
