// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stylesheets met while copying a site: a stylesheet file, a STYLE element
// or a style attribute. Their links are resolved against the address of the
// stylesheet's own file (a page's, for the stylesheets inside it) and go
// through the entry's rules like every other link.
#include <cstddef>
#include <cstdio>
#include <string>

#include "pages/css_scanner.h"
#include "pages/download_scan.h"
#include "pages/page_context.h"

namespace qvl {

// The links of one stylesheet, as the page context says they are fetched.
class PageCssLinks final : public CssLinkRewrite {
 public:
  explicit PageCssLinks(PageContext& context) : context_(context) {}
  [[nodiscard]] CssLinkChange Rewrite(const char* link, std::string& value) override;

 private:
  PageContext& context_;
};

// Collects what is written.
class TextOutput final : public PageOutput {
 public:
  void Write(const char* data, std::size_t length) override { text.append(data, length); }
  std::string text;
};

// Rewrites a style attribute's value (a list of declarations) into out;
// false when nothing changed, and out is then not to be used.
[[nodiscard]] bool RewriteStyleAttribute(PageContext& context, const char* style, char quote,
                                         std::string& out);

// Copies a downloaded stylesheet into its stored file as ScanPage does a
// page (same contract on the files, dates and cancelling), with every link
// rewritten. The context's page is the stylesheet itself.
DownloadScan ScanStylesheet(const PageContext& context);

// The walk of ScanStylesheet (a DownloadWalk).
[[nodiscard]] bool WalkStylesheet(std::FILE* input, PageContext& context);

}  // namespace qvl
