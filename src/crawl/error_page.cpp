#include "crawl/error_page.h"

#include <cstdio>
#include <string>

#include "crawl/html_escape.h"

namespace qvl {

bool WriteErrorPage(const char* path, const char* address) {
  std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<title>Not available: ";
  AppendHtmlEscaped(page, address);
  page += "</title>\n</head>\n<body>\n<p>This page could not be fetched. Its address on the web is <a href=\"";
  AppendHtmlEscaped(page, address);
  page += "\">";
  AppendHtmlEscaped(page, address);
  page += "</a>.</p>\n</body>\n</html>\n";
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace qvl
