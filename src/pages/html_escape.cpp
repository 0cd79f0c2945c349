#include "pages/html_escape.h"

#include <cstring>

namespace qvl {

void AppendHtmlEscaped(std::string& out, const char* text) {
  out.reserve(out.size() + std::strlen(text));
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += *p;
    }
  }
}

}  // namespace qvl
