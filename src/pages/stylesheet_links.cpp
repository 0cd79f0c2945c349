// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/stylesheet_links.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/ascii.h"
#include "common/checked_alloc.h"
#include "pages/download_scan.h"
#include "pages/link_target.h"

namespace qvl {

namespace {

constexpr std::size_t kReadBlockSize = 4096;

bool ContainsNoCase(const char* text, const char* word) {
  const std::size_t length = std::strlen(word);
  for (; *text != '\0'; ++text) {
    if (CompareNoCaseN(text, word, length) == 0) return true;
  }
  return false;
}

}  // namespace

bool WalkStylesheet(std::FILE* input, PageContext& context) {
  PageCssLinks links(context);
  CssScanner scanner(links, *context.output);
  std::unique_ptr<char[]> block = CheckedAlloc(kReadBlockSize);
  bool complete = true;
  std::size_t read = 0;
  while ((read = std::fread(block.get(), 1, kReadBlockSize, input)) > 0) {
    scanner.Feed(block.get(), read);
    // Looked at once per block. A cancelled walk still finishes the scanner, but reports the copy
    // as incomplete.
    if (ScanCancelled(context)) {
      complete = false;
      break;
    }
  }
  scanner.Finish();
  return complete;
}

CssLinkChange PageCssLinks::Rewrite(const char* link, std::string& value) {
  const LinkTarget where = TargetOfLinkText(context_, link, true, value);
  if (where == LinkTarget::Unchanged) return CssLinkChange::Keep;
  return where == LinkTarget::Local ? CssLinkChange::ToLocal : CssLinkChange::ToWeb;
}

bool RewriteStyleAttribute(PageContext& context, const char* style, char quote, std::string& out) {
  // Most style attributes name no file: no need to scan them.
  if (!ContainsNoCase(style, "url(") && !ContainsNoCase(style, "@import")) return false;
  TextOutput output;
  PageCssLinks links(context);
  CssScanner scanner(links, output);
  scanner.AvoidQuote(quote);
  scanner.Feed(style, std::strlen(style));
  scanner.Finish();
  if (output.text == style) return false;
  out = std::move(output.text);
  return true;
}

DownloadScan ScanStylesheet(const PageContext& context) { return ScanDownload(context, WalkStylesheet); }

}  // namespace qvl
