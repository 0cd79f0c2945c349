// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/extra_links.h"

#include <cstring>
#include <iterator>
#include <string>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/file_class.h"
#include "pages/link_target.h"
#include "pages/link_value.h"
#include "pages/stylesheet_links.h"
#include "url/url.h"

namespace qvl {

namespace {

constexpr bool IsSrcsetBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The attribute's value, or the original an earlier copy kept of it.
bool ReadKeptValue(char* value, const char* name, const char* oldName, const char* rest, bool& restored) {
  restored = GetAttribute(value, kAttributeValueSize, oldName, rest);
  return restored || GetAttribute(value, kAttributeValueSize, name, rest);
}

struct Working {
  ExtraLinks& extra;
  const char* text;
  int kept = 0;

  bool linksOnly = false;

  void Replace(const char* name, const char* value) {
    if (linksOnly) return;
    // Made from text, which may be extra.text itself.
    std::string out = ReplaceAttributeText(text, name, value);
    extra.text = std::move(out);
    text = extra.text.c_str();
  }
  void Keep(const char* oldName, const char* original) {
    if (kept == static_cast<int>(std::size(extra.originals))) return;
    ExtraLinks::Original& slot = extra.originals[kept++];
    slot.attribute = oldName;
    slot.value = original;
  }
};

// An attribute holding one address: a poster, or a lazy image's real
// source that the page's script swaps in.
void RewriteSingleLinkOf(Working& work, PageContext& context, const char* rest, const char* name,
                         const char* oldName, int assumedClass = -1) {
  char original[kAttributeValueSize];
  bool restored = false;
  if (!ReadKeptValue(original, name, oldName, rest, restored) || original[0] == '\0') return;
  char link[kAttributeValueSize];
  DecodeAttributeLink(link, sizeof link, original);
  char value[kUrlSize];
  const LinkTarget target = TargetOfLink(context, link, true, value, assumedClass);
  if (target == LinkTarget::Unchanged) return;
  std::string storage;
  work.Replace(name, AttributeTextIn(value, storage));
  if (target == LinkTarget::Local && !restored) work.Keep(oldName, original);
}

// A srcset lists several addresses: read whole, however long.
void RewriteSrcsetNamed(Working& work, PageContext& context, const char* rest, const char* name,
                        const char* oldName, int assumedClass = -1) {
  std::string srcset;
  const bool restored = GetAttributeText(srcset, oldName, rest);
  if (!restored && !GetAttributeText(srcset, name, rest)) return;
  bool local = false;
  const std::string rewritten = RewriteSrcset(context, srcset.c_str(), local, assumedClass);
  work.Replace(name, rewritten.c_str());
  if (local && !restored) work.Keep(oldName, srcset.c_str());
}

// Where lazy-loading scripts keep the real address until the element comes
// into view; the src a page shows first is only a placeholder.
struct LazyAttribute {
  const char* name;
  const char* oldName;
};
constexpr LazyAttribute kLazySources[] = {{"DATA-SRC", "OLDDATA-SRC"},
                                          {"DATA-ORIGINAL", "OLDDATA-ORIGINAL"},
                                          {"DATA-LAZY-SRC", "OLDDATA-LAZY-SRC"}};

void RewriteLazyLinksOf(Working& work, PageContext& context, const char* name, const char* rest) {
  // An image's source is fetched as an image whatever its address looks
  // like (img.php?id=1); a frame's is a page.
  const bool image = EqualNoCase(name, "IMG") || EqualNoCase(name, "SOURCE");
  if (image || EqualNoCase(name, "IFRAME")) {
    for (const LazyAttribute& lazy : kLazySources) {
      RewriteSingleLinkOf(work, context, rest, lazy.name, lazy.oldName, image ? kImageClass : -1);
    }
  }
  if (image) RewriteSrcsetNamed(work, context, rest, "DATA-SRCSET", "OLDDATA-SRCSET", kImageClass);
  // A lazy background can sit on any element.
  RewriteSingleLinkOf(work, context, rest, "DATA-BG", "OLDDATA-BG", kImageClass);
}

// The quote around the style attribute's value, so the stylesheet inside
// never uses it.
char StyleQuote(const char* rest) {
  std::size_t position = 0;
  char token[kTokenSize];
  char quote = '"';
  bool named = false;
  for (TokenKind kind; (kind = NextToken(token, sizeof token, rest, position, quote, kTagSingles,
                                         kAttributeBlanks)) != TokenKind::End;) {
    if (kind == TokenKind::Word) named = EqualNoCase(token, "STYLE");
    if (kind == TokenKind::Quoted && named) return quote;
  }
  return '"';
}

void RewriteStyleOf(Working& work, PageContext& context, const char* rest) {
  std::string style;
  if (!GetAttributeText(style, "STYLE", rest)) return;
  std::string rewritten;
  if (RewriteStyleAttribute(context, style.c_str(), StyleQuote(rest), rewritten)) {
    work.Replace("STYLE", rewritten.c_str());
  }
}

}  // namespace

std::string RewriteSrcset(PageContext& context, const char* srcset, bool& local, int assumedClass) {
  std::string out;
  local = false;
  const char* p = srcset;
  while (*p != '\0') {
    const char* separators = p;
    while (IsSrcsetBlank(*p) || *p == ',') ++p;
    out.append(separators, p);
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsSrcsetBlank(*p)) ++p;
    // Commas ending the address end its candidate too.
    const char* end = p;
    const bool endedByComma = end > start && end[-1] == ',';
    while (end > start && end[-1] == ',') --end;
    const std::string found(start, end);
    std::string value;
    const LinkTarget target =
        TargetOfLinkText(context, DecodeAttributeLinkText(found.c_str()).c_str(), true, value, assumedClass);
    if (target == LinkTarget::Local) local = true;
    out += target == LinkTarget::Unchanged ? found : AttributeText(value.c_str());
    p = end;
    // The descriptors, up to the comma that ends the candidate.
    const char* descriptors = p;
    if (!endedByComma) {
      while (*p != '\0' && *p != ',') ++p;
    }
    out.append(descriptors, p);
  }
  return out;
}

bool MentionsExtraLink(const char* rest) {
  char value[kAttributeValueSize];
  for (const char* name : {"SRCSET", "POSTER", "STYLE", "DATA-SRCSET", "DATA-BG"}) {
    if (GetAttribute(value, sizeof value, name, rest)) return true;
  }
  for (const LazyAttribute& lazy : kLazySources) {
    if (GetAttribute(value, sizeof value, lazy.name, rest)) return true;
  }
  return false;
}

const char* RewriteExtraLinks(const char* tag, const char* name, std::size_t nameEnd, PageContext& context,
                              ExtraLinks& extra) {
  if (name[0] == '\0') return tag;
  const char* rest = tag + nameEnd;
  Working work{extra, tag};
  work.linksOnly = context.linksOnly;
  if (EqualNoCase(name, "IMG") || EqualNoCase(name, "SOURCE")) {
    RewriteSrcsetNamed(work, context, rest, "SRCSET", "OLDSRCSET");
  }
  if (EqualNoCase(name, "VIDEO")) RewriteSingleLinkOf(work, context, rest, "POSTER", "OLDPOSTER");
  RewriteLazyLinksOf(work, context, name, rest);
  RewriteStyleOf(work, context, rest);
  return work.text;
}

}  // namespace qvl
