// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/css_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bounded.h"
#include "page_fakes.h"

namespace qvl {
namespace {

using testing_support::StringOutput;

// Links starting with "web/" go to the web, "keep/" stay, everything else
// becomes the local copy "L/<link>" with "_" turned into a blank.
class FakeCssLinks final : public CssLinkRewrite {
 public:
  CssLinkChange Rewrite(const char* link, std::string& value) override {
    seen.emplace_back(link);
    const std::string text = link;
    if (text.starts_with("keep/")) return CssLinkChange::Keep;
    if (text.starts_with("web/") || text.starts_with("http:")) {
      value = text.starts_with("web/") ? "http://h/" + text : text;
      return CssLinkChange::ToWeb;
    }
    value = "L/" + text;
    for (char& c : value) {
      if (c == '_') c = ' ';
    }
    return CssLinkChange::ToLocal;
  }
  std::vector<std::string> seen;
};

// A piece of 0 feeds the text in one call. Finish has to follow the last Feed, since a link cut
// short, as in url(i.pn, can only be released unchanged once the end is known.
std::string Scan(const std::string& css, FakeCssLinks& links, std::size_t piece = 0) {
  StringOutput output;
  CssScanner scanner(links, output);
  if (piece == 0) piece = css.size() + 1;
  for (std::size_t at = 0; at < css.size(); at += piece) {
    scanner.Feed(css.data() + at, std::min(piece, css.size() - at));
  }
  scanner.Finish();
  return output.text;
}

TEST(CssScanner, RewritesEveryLinkAndReadsItsOriginalBack) {
  struct Case {
    const char* css;
    const char* stored;
    std::vector<std::string> links;
  } cases[] = {
      {"a{background:url(i.png)}", "a{background:url(L/i.png)/*OLDREF:i.png*/}", {"i.png"}},
      {"a{background:URL( \"i.png\" ) no-repeat}",
       "a{background:URL(\"L/i.png\")/*OLDREF:i.png*/ no-repeat}",
       {"i.png"}},
      {"a{b:url('x).png')}", "a{b:url('L/x).png')/*OLDREF:x).png*/}", {"x).png"}},
      {"@import \"s.css\";", "@import \"L/s.css\"/*OLDREF:s.css*/;", {"s.css"}},
      {"@IMPORT's.css' screen;", "@IMPORT'L/s.css'/*OLDREF:s.css*/ screen;", {"s.css"}},
      {"@import url(s.css);", "@import url(L/s.css)/*OLDREF:s.css*/;", {"s.css"}},
      {"@font-face{src:url(f.woff2) format(\"woff2\"),url(f.ttf)}",
       "@font-face{src:url(L/f.woff2)/*OLDREF:f.woff2*/ format(\"woff2\"),url(L/f.ttf)/*OLDREF:f.ttf*/}",
       {"f.woff2", "f.ttf"}},
      {"a{b:url(web/i.png)}", "a{b:url(http://h/web/i.png)}", {"web/i.png"}},
      {"a{b:url(keep/i.png)}", "a{b:url(keep/i.png)}", {"keep/i.png"}},
      {"a{b:url(\"a b.png\")}", "a{b:url(\"L/a b.png\")/*OLDREF:a b.png*/}", {"a b.png"}},
      // Not links: comments, strings, other functions, words ending in url.
      {"/* url(c.png) */a{content:\"url(s.png)\";b:xurl(x.png);c:url()}",
       "/* url(c.png) */a{content:\"url(s.png)\";b:xurl(x.png);c:url()}",
       {}},
      {"a{b:url(a\\).png)}", "a{b:url(a\\).png)}", {}},
      {"a{b:image-set(\"a.png\" 1x, url(b.png) 2x, 'c.avif' type(\"image/avif\"))}",
       "a{b:image-set(\"L/a.png\"/*OLDREF:a.png*/ 1x, url(L/b.png)/*OLDREF:b.png*/ 2x, "
       "'L/c.avif'/*OLDREF:c.avif*/ "
       "type(\"image/avif\"))}",
       {"a.png", "b.png", "c.avif"}},
      {"a{b:-webkit-image-set('a.png' 1x);c:x(\"no.png\")}",
       "a{b:-webkit-image-set('L/a.png'/*OLDREF:a.png*/ 1x);c:x(\"no.png\")}",
       {"a.png"}},
      // An ordinary comment right after a link stays a comment.
      {"a{b:url(i.png)/*OLD*/}", "a{b:url(L/i.png)/*OLDREF:i.png*//*OLD*/}", {"i.png"}},
      {"a{b:url(i.png)/", "a{b:url(L/i.png)/*OLDREF:i.png*//", {"i.png"}},
      // Cut short: everything comes out as it was.
      {"a{b:url(i.pn", "a{b:url(i.pn", {}},
      {"@import \"s.css", "@import \"s.css", {}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
      FakeCssLinks links;
      const std::string stored = Scan(c.css, links, piece);
      EXPECT_EQ(stored, c.stored) << c.css << " in pieces of " << piece;
      EXPECT_EQ(links.seen, c.links) << c.css;
      // The update reads the stored copy: same links, same text.
      FakeCssLinks again;
      EXPECT_EQ(Scan(stored, again, piece), c.stored) << c.css;
      // A link pointed at the web is found as its absolute address.
      if (stored.find("http:") == std::string::npos) {
        EXPECT_EQ(again.seen, c.links) << c.css;
      }
    }
  }
}

TEST(CssScanner, AValueTooLongToHoldPassesUnchanged) {
  const std::string data =
      "a{b:url(data:image/png;base64," + std::string(kMaxCssLinkChars, 'A') + ")}c{d:url(i.png)}";
  FakeCssLinks links;
  const std::string stored = Scan(data, links, 777);
  EXPECT_EQ(stored, data.substr(0, data.size() - 11) + "url(L/i.png)/*OLDREF:i.png*/}");
  EXPECT_EQ(links.seen, std::vector<std::string>{"i.png"});
}

TEST(CssScanner, AvoidsTheQuoteOfTheAttributeThatHoldsIt) {
  FakeCssLinks links;
  StringOutput output;
  CssScanner scanner(links, output);
  // Set before the first Feed. The blank in L/a 1.png calls for quotes, and a double quote would
  // end the surrounding style attribute, so single ones are used.
  scanner.AvoidQuote('"');
  const std::string css = "b:url(a_1.png)";
  scanner.Feed(css.data(), css.size());
  scanner.Finish();
  EXPECT_EQ(output.text, "b:url('L/a 1.png')/*OLDREF:a_1.png*/");
}

}  // namespace
}  // namespace qvl
