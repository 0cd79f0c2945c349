// SPDX-License-Identifier: GPL-3.0-or-later
// Scans an arbitrary stylesheet in pieces of every size: the result does not
// depend on where the pieces break, a stylesheet whose links all stay comes
// out byte for byte, and scanning the stored copy again changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bounded.h"
#include "pages/css_scanner.h"
#include "pages/page_output.h"

namespace {

class StringOutput final : public qvl::PageOutput {
 public:
  void Write(const char* data, std::size_t length) override { text.append(data, length); }
  std::string text;
};

// Decides by the link alone, as the crawl does: addresses already on the web
// stay there, others go local or to the web by their length.
class ByLength final : public qvl::CssLinkRewrite {
 public:
  explicit ByLength(bool keepAll) : keepAll_(keepAll) {}
  qvl::CssLinkChange Rewrite(const char* link, std::string& value) override {
    if (keepAll_) return qvl::CssLinkChange::Keep;
    const std::string text = link;
    if (text.rfind("http://w/", 0) == 0) {
      value = text;
      return qvl::CssLinkChange::ToWeb;
    }
    switch (text.size() % 3) {
      case 0:
        return qvl::CssLinkChange::Keep;
      case 1:
        value = "http://w/" + text;
        return qvl::CssLinkChange::ToWeb;
      default:
        value = "L/" + std::to_string(text.size()) + ".png";
        return qvl::CssLinkChange::ToLocal;
    }
  }

 private:
  bool keepAll_;
};

std::string Scan(const std::string& css, std::size_t piece, bool keepAll) {
  ByLength links(keepAll);
  StringOutput output;
  qvl::CssScanner scanner(links, output);
  for (std::size_t at = 0; at < css.size(); at += piece) {
    scanner.Feed(css.data() + at, std::min(piece, css.size() - at));
  }
  scanner.Finish();
  return output.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string css(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = size > 0 ? 1 + data[0] % 17 : 1;
  if (Scan(css, piece, true) != css) std::abort();
  const std::string stored = Scan(css, css.size() + 1, false);
  if (Scan(css, piece, false) != stored) std::abort();
  if (Scan(stored, piece, false) != stored) std::abort();
  return 0;
}
