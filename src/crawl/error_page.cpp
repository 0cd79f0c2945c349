#include "crawl/error_page.h"

#include <string>

#include "pages/html_escape.h"
#include "platform/atomic_file.h"

namespace qvl {

bool WriteErrorPage(const char* path, const char* address) {
  std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Not available: ";
  AppendHtmlEscaped(page, address);
  page +=
      "</title>\n</head>\n<body>\n<p>This page could not be fetched. Its address on the web is <a href=\"";
  AppendHtmlEscaped(page, address);
  page += "\">";
  AppendHtmlEscaped(page, address);
  page += "</a>.</p>\n</body>\n</html>\n";
  return WriteFileAtomically(path, page);
}

}  // namespace qvl
