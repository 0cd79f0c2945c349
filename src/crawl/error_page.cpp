#include "crawl/error_page.h"

#include <string>

#include "crawl/html_escape.h"
#include "crawl/text_file.h"

namespace qvl {

namespace {

std::string ErrorPageText(const char* address) {
  std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<title>Not available: ";
  AppendHtmlEscaped(page, address);
  page +=
      "</title>\n</head>\n<body>\n<p>This page could not be fetched. Its address on the web is <a href=\"";
  AppendHtmlEscaped(page, address);
  page += "\">";
  AppendHtmlEscaped(page, address);
  page += "</a>.</p>\n</body>\n</html>\n";
  return page;
}

}  // namespace

bool WriteErrorPage(const char* path, const char* address) {
  return WriteTextFile(path, ErrorPageText(address));
}

bool IsErrorPage(const char* path, const char* address) {
  return FileHoldsText(path, ErrorPageText(address));
}

}  // namespace qvl
