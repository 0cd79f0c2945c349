// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_rewriter.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/extra_links.h"
#include "pages/file_class.h"
#include "pages/html_escape.h"
#include "pages/link_target.h"
#include "pages/link_value.h"
#include "pages/meta_refresh.h"
#include "pages/tag_attributes.h"
#include "url/url.h"

namespace qvl {

namespace {

struct LinkTagRule {
  const char* tag;
  const char* attributes[4];
  bool lastWins;  // every attribute is tried and the last one present wins
  LinkKind kind;
};

// Compared in this order; for most tags the first attribute present wins.
constexpr LinkTagRule kLinkTags[] = {
    {"FORM", {"ACTION"}, false, LinkKind::Form},
    {"ISINDEX", {"ACTION"}, false, LinkKind::Form},
    {"A", {"HREF"}, false, LinkKind::Link},
    {"FRAME", {"SRC"}, false, LinkKind::Link},
    {"IFRAME", {"SRC"}, false, LinkKind::Link},
    {"AREA", {"HREF"}, false, LinkKind::Link},
    {"BODY", {"BACKGROUND"}, false, LinkKind::Link},
    {"IMG", {"SRC", "DYNSRC", "LOWSRC", "USEMAP"}, false, LinkKind::Link},
    {"TD", {"BACKGROUND"}, false, LinkKind::Link},
    {"TH", {"BACKGROUND"}, false, LinkKind::Link},
    {"TR", {"BACKGROUND"}, false, LinkKind::Link},
    {"TABLE", {"BACKGROUND"}, false, LinkKind::Link},
    {"INPUT", {"SRC"}, false, LinkKind::Link},
    {"APPLET", {"ARCHIVE", "CODE", "CODEBASE"}, true, LinkKind::Link},
    {"SCRIPT", {"SRC"}, false, LinkKind::Link},
    {"EMBED", {"SRC", "PLUGINSPAGE"}, false, LinkKind::Link},
    {"BGSOUND", {"SRC"}, false, LinkKind::Link},
    {"OBJECT", {"CODEBASE", "DATA", "USEMAP"}, false, LinkKind::Link},
    {"LINK", {"HREF"}, false, LinkKind::Link},
    {"SOURCE", {"SRC"}, false, LinkKind::Link},
    {"VIDEO", {"SRC"}, false, LinkKind::Link},
    {"AUDIO", {"SRC"}, false, LinkKind::Link},
    {"TRACK", {"SRC"}, false, LinkKind::Link},
    {"IMAGE", {"HREF", "XLINK:HREF"}, false, LinkKind::Link},
    {"USE", {"HREF", "XLINK:HREF"}, false, LinkKind::Link},
};

const char* FindLinkAttribute(char* link, const LinkTagRule& rule, const char* rest) {
  const char* found = "";
  for (const char* attribute : rule.attributes) {
    if (attribute == nullptr) break;
    if (GetAttribute(link, kAttributeValueSize, attribute, rest)) {
      found = attribute;
      if (!rule.lastWins) return found;
    }
  }
  return found;
}

void Write(PageContext& context, const char* text) {
  if (context.output != nullptr) context.output->Write(text, std::strlen(text));
}

// The OLDREF attribute normally takes double quotes; a link holding one
// would end it early and come back cut on the next update, so such a link
// is quoted with single quotes when it has none of those, and otherwise
// written with its double quotes as references (read back decoded). After a
// dangling "=" an empty value comes first, or the attribute would be read as
// that value.
void WriteOldRef(PageContext& context, const char* attribute, const char* link, bool afterEquals) {
  if (std::strchr(link, '"') == nullptr) {
    // The common case, written in pieces.
    Write(context, afterEquals ? "\"\" " : " ");
    Write(context, attribute);
    Write(context, "=\"");
    Write(context, link);
    Write(context, "\"");
    return;
  }
  // The link holds a double quote: single ones enclose it unless it holds
  // those too.
  const bool useSingle = std::strchr(link, '\'') == nullptr;
  const char quote = useSingle ? '\'' : '"';
  std::string oldRef;
  oldRef.reserve(std::strlen(link) + std::strlen(attribute) + 8);
  oldRef = afterEquals ? "\"\" " : " ";
  oldRef += attribute;
  oldRef += '=';
  oldRef += quote;
  for (const char* p = link; *p != '\0'; ++p) {
    if (*p == '"' && !useSingle) {
      oldRef += "&quot;";
    } else {
      oldRef += *p;
    }
  }
  oldRef += quote;
  Write(context, oldRef.c_str());
}

// The tag as written so far ends in "=" waiting for its value.
bool EndsAfterEquals(const char* text) {
  // Only a tag whose last non-blank character is "=" can; most are not.
  const char* last = text + std::strlen(text);
  while (last > text && std::strchr(kAttributeBlanks, last[-1]) != nullptr) --last;
  if (last == text || last[-1] != '=') return false;
  TagTextState state;
  for (const char* p = text; *p != '\0'; ++p) state.Take(*p);
  return state.AwaitsValue();
}

// What one tag says about its link after the table and the META rules. Made
// for every tag: only the first byte of each buffer is cleared.
struct TagLink {
  TagLink() { link[0] = content[0] = '\0'; }
  char name[kTagNameSize] = "";
  const char* rest = "";
  LinkKind kind = LinkKind::None;
  // The value as the page has it (character references and all): what
  // OLDREF keeps, so that an update reads back exactly what it read first.
  char link[kAttributeValueSize];
  const char* attribute = "";
  bool isMeta = false;
  char content[kAttributeValueSize];  // a META refresh tag's CONTENT value
  RefreshContent refresh;
  bool restored = false;  // the tag carries OLDREF: the link was read back from it
};

// A META refresh names its address inside CONTENT; an older stored copy
// kept the original there too, after "; OLDREF=".
void ReadRefreshLink(TagLink& tag) {
  char equiv[kAttributeValueSize];
  if (!GetAttribute(equiv, sizeof equiv, "HTTP-EQUIV", tag.rest) || !EqualNoCase(equiv, "refresh") ||
      !GetAttribute(tag.content, sizeof tag.content, "CONTENT", tag.rest)) {
    return;
  }
  tag.refresh = ReadRefreshContent(tag.content);
  if (!tag.refresh.hasUrl) return;
  tag.kind = LinkKind::Link;
  if (tag.refresh.hasOldRef) {
    CopyBounded(tag.link, tag.content + tag.refresh.oldRefBegin);
  } else {
    const std::string url(tag.content + tag.refresh.urlBegin, tag.refresh.urlEnd - tag.refresh.urlBegin);
    CopyBounded(tag.link, url.c_str());
  }
}

void ReadTagLink(TagLink& tag, const char* text, const char* name, std::size_t nameEnd, char* base) {
  CopyBounded(tag.name, name);
  tag.rest = text + nameEnd;
  tag.kind = ClassifyLinkTag(tag.link, tag.attribute, base, tag.name, tag.rest);
  tag.isMeta = EqualNoCase(tag.name, "META");
  if (tag.isMeta) ReadRefreshLink(tag);
  // A stored page read again on an update: the value it had on the web.
  if (tag.kind != LinkKind::None && tag.link[0] != '\0') {
    tag.restored = GetAttribute(tag.link, sizeof tag.link, "OLDREF", tag.rest);
  }
}

// The tag with its link replaced; the other attributes may have grown it
// beyond any buffer (a long srcset pointed at the web).
std::string Rewrite(const char* text, const TagLink& tag, const char* newValue) {
  if (!tag.isMeta) return ReplaceAttributeText(text, tag.attribute, newValue);
  return RewriteMetaRefresh(text, tag.content, newValue);
}

// Where the "/" of a self-closing tag begins (with the blanks before it),
// or the text's end: attributes added after it would follow the end of the
// tag in a reader that takes "/" for it. A "/" ending an unquoted value
// belongs to the value.
std::size_t SelfClosingStart(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length == 0 || text[length - 1] != '/') return length;
  TagTextState state;
  for (std::size_t i = 0; i + 1 < length; ++i) state.Take(text[i]);
  if (!state.BetweenAttributes()) {
    return length;
  }
  std::size_t start = length - 1;
  while (start > 0 && std::strchr(kAttributeBlanks, text[start - 1]) != nullptr) --start;
  return start;
}

// A GET form to a page works off line once that page is stored: the browser
// opens the local file with the form's fields as its query, and the page's
// script reads them (a documentation site's search). Other forms need their
// server.
bool IsLocalForm(const TagLink& tag, const char* link) {
  if (tag.kind != LinkKind::Form || !EqualNoCase(tag.name, "FORM")) return false;
  char method[kAttributeValueSize];
  if (GetAttribute(method, sizeof method, "METHOD", tag.rest) && !EqualNoCase(method, "get")) return false;
  return IsPageClass(FileClass(link));
}

// The stored copy keeps a BASE only for the record: a browser reading it
// would resolve the local links against the web.
void WriteBase(PageContext& context, const char* text) {
  Write(context, RenameAttribute(text, "HREF", kOldBaseAttribute).c_str());
}

// A relative BASE is resolved against the page, as a browser does; only a
// web address is kept.
void ResolveBase(PageContext& context) {
  if (context.base == nullptr || context.base[0] == '\0') return;
  char resolved[kUrlSize];
  ResolveUrl(resolved, context.base, context.page.url);
  CopyBounded(context.base, IsWebOrRelativeLink(resolved) ? resolved : "", kPageBaseSize);
}

}  // namespace

LinkKind ClassifyLinkTag(char* link, const char*& attribute, char* base, const char* tagName,
                         const char* rest) {
  link[0] = '\0';
  attribute = "";
  if (EqualNoCase(tagName, "BASE")) {
    // A stored copy keeps the page's BASE under another name.
    char href[kAttributeValueSize];
    if (base != nullptr && (GetAttribute(href, sizeof href, kOldBaseAttribute, rest) ||
                            GetAttribute(href, sizeof href, "HREF", rest))) {
      DecodeAttributeLink(base, kPageBaseSize, href);
      CleanLinkValue(base, kPageBaseSize);
    }
    return LinkKind::None;
  }
  const char first = ToUpperAscii(tagName[0]);
  for (const LinkTagRule& rule : kLinkTags) {
    // The table's names are upper case; most tags fail on the first letter.
    if (rule.tag[0] == first && EqualNoCase(tagName, rule.tag)) {
      attribute = FindLinkAttribute(link, rule, rest);
      return rule.kind;
    }
  }
  return LinkKind::None;
}

namespace {

const char* ResolutionBase(const char* base, const char* pageUrl) {
  if (base != nullptr && base[0] != '\0') {
    if (IsWebScheme(UrlPieceOf(base, UrlPiece::Scheme).c_str())) return base;
  }
  return pageUrl;
}

// Only blanks and a self-closing "/" follow the tag's name.
bool NothingAfterName(const char* rest) {
  for (; *rest != '\0'; ++rest) {
    if (*rest != '/' && std::strchr(kTagNameBlanks, *rest) == nullptr) return false;
  }
  return true;
}

}  // namespace

bool ResolvePageLink(char* absolute, const char* link, const char* base, const char* pageUrl) {
  return ResolveUrlWhole(absolute, link, ResolutionBase(base, pageUrl));
}

std::string ResolvePageLinkText(const char* link, const char* base, const char* pageUrl) {
  return ResolveUrlText(link, ResolutionBase(base, pageUrl));
}

std::string RewriteMetaRefresh(const char* tag, const char* content, const char* newAddress) {
  char newContent[kAttributeValueSize];
  RewriteRefreshContent(newContent, sizeof newContent, content, ReadRefreshContent(content), newAddress);
  return ReplaceAttributeText(tag, "CONTENT", newContent);
}

void HandleTag(const char* original, PageContext& context) {
  // Attributes beyond the table's one link (srcset, poster, style) first;
  // their originals follow the tag's OLDREF.
  // The name is read once: rewriting attributes leaves it where it was.
  char name[kTagNameSize];
  std::size_t nameEnd = 0;
  if (!ReadTagName(name, sizeof name, original, nameEnd, kTagSingles, kTagNameBlanks)) name[0] = '\0';
  // Nothing after the name (an end tag, a bare <p>): no link to read, and
  // the tag goes out as it came. A BASE tag resets the base even so.
  if (name[0] != '\0' && NothingAfterName(original + nameEnd) && !EqualNoCase(name, "BASE")) {
    if (!context.linksOnly) Write(context, original);
    return;
  }
  // A BASE element is never shown: only its address counts, and the rest
  // of it stays as it came (a lazy image's attribute there was rewritten at
  // every update, with no original kept to read it from).
  const bool base = EqualNoCase(name, "BASE");
  ExtraLinks extra;
  const char* text = base ? original : RewriteExtraLinks(original, name, nameEnd, context, extra);

  // The tag's own link is read from the tag as the page has it, not from
  // the copy with its other links rewritten: what a page links to must not
  // hang on where the crawl stores those.
  TagLink tag;
  ReadTagLink(tag, original, name, nameEnd, context.base);
  if (EqualNoCase(tag.name, "BASE")) {
    ResolveBase(context);
    char href[kAttributeValueSize];
    if (GetAttribute(href, sizeof href, "HREF", tag.rest)) {
      WriteBase(context, text);
    } else {
      Write(context, text);
    }
    return;
  }
  LinkTarget target = LinkTarget::Unchanged;
  char value[kUrlSize];
  // A value that filled its buffer may have been cut: the tag stays whole.
  if (tag.kind != LinkKind::None && std::strlen(tag.link) >= sizeof tag.link - 1) {
    if (context.registry != nullptr) context.registry->NoteLinkLeftAsItIs(tag.link);
  } else if (tag.kind != LinkKind::None && tag.link[0] != '\0') {
    char link[kAttributeValueSize];
    DecodeAttributeLink(link, sizeof link, tag.link);
    target = TargetOfLink(context, link, tag.kind != LinkKind::Form || IsLocalForm(tag, link), value);
  }
  if (context.linksOnly) return;
  std::string written;
  const char* shown = text;
  if (target != LinkTarget::Unchanged) {
    std::string storage;
    written = Rewrite(text, tag, AttributeTextIn(value, storage));
    shown = written.c_str();
  }
  const bool oldRef = target == LinkTarget::Local && !tag.restored;
  bool anyKept = oldRef;
  for (const ExtraLinks::Original& kept : extra.originals) anyKept = anyKept || kept.attribute != nullptr;
  if (!anyKept) {
    Write(context, shown);
    return;
  }
  // The originals go before a self-closing "/".
  const std::size_t tail = SelfClosingStart(shown);
  std::string head(shown, tail);
  Write(context, head.c_str());
  bool afterEquals = EndsAfterEquals(head.c_str());
  if (oldRef) {
    WriteOldRef(context, "OLDREF", tag.link, afterEquals);
    afterEquals = false;
  }
  for (const ExtraLinks::Original& kept : extra.originals) {
    if (kept.attribute == nullptr) continue;
    WriteOldRef(context, kept.attribute, kept.value.c_str(), afterEquals);
    afterEquals = false;
  }
  Write(context, shown + tail);
}

}  // namespace qvl
