/*
 * One left-to-right pass that never scans its own output again: "%2%200" becomes "%2 0", not a
 * blank.
 */
#include "crawl/encoded_blanks.h"

namespace qvl {

std::string ReplaceEncodedBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "%20") == 0) {
      out.push_back(' ');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace qvl
