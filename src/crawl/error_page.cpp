// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/error_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pages/html_escape.h"
#include "platform/atomic_file.h"

namespace qvl {

namespace {

std::string ErrorPageText(const char* address) {
  std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Not available: ";
  AppendHtmlEscaped(page, address);
  page +=
      "</title>\n</head>\n<body>\n<p>This page could not be fetched. Its address on the web is <a href=\"";
  AppendHtmlEscaped(page, address);
  page += "\">";
  AppendHtmlEscaped(page, address);
  page += "</a>.</p>\n</body>\n</html>\n";
  return page;
}

// True when the file at path, of size bytes (-1: not a plain file), holds
// exactly text; opened only when the sizes agree, so a stored page of any
// other size costs nothing.
bool FileHoldsText(const char* path, std::int64_t size, const std::string& text) {
  if (size < 0 || static_cast<std::size_t>(size) != text.size()) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::size_t>(info.st_size) == text.size();
  std::string held(same ? text.size() : 0, '\0');
  std::size_t done = 0;
  while (same && done < held.size()) {
    const ssize_t got = ::read(fd, held.data() + done, held.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) same = false;
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  // Read only.
  (void)::close(fd);
  return same && held == text;
}

}  // namespace

bool WriteErrorPage(const char* path, const char* address) {
  return WriteFileAtomically(path, ErrorPageText(address)).ok;
}

bool IsErrorPage(const char* path, std::int64_t size, const char* address) {
  // Every stored file is looked at: most are told apart by their size
  // alone, without the page being made.
  static const std::size_t fixedPart = ErrorPageText("").size();
  // As often as the page names its address.
  static const std::size_t perCharacter = ErrorPageText("a").size() - fixedPart;
  const std::size_t errorPageSize = fixedPart + perCharacter * HtmlEscapedLength(address);
  if (size < 0 || static_cast<std::size_t>(size) != errorPageSize) return false;
  return FileHoldsText(path, size, ErrorPageText(address));
}

}  // namespace qvl
