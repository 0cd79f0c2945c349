#include "pages/link_rewriter.h"

#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/extra_links.h"
#include "pages/link_target.h"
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
    {"FORM", {"ACTION"}, false, LinkKind::lkForm},
    {"ISINDEX", {"ACTION"}, false, LinkKind::lkForm},
    {"A", {"HREF"}, false, LinkKind::lkLink},
    {"FRAME", {"SRC"}, false, LinkKind::lkLink},
    {"IFRAME", {"SRC"}, false, LinkKind::lkLink},
    {"AREA", {"HREF"}, false, LinkKind::lkLink},
    {"BODY", {"BACKGROUND"}, false, LinkKind::lkLink},
    {"IMG", {"SRC", "DYNSRC", "LOWSRC", "USEMAP"}, false, LinkKind::lkLink},
    {"TD", {"BACKGROUND"}, false, LinkKind::lkLink},
    {"TH", {"BACKGROUND"}, false, LinkKind::lkLink},
    {"TR", {"BACKGROUND"}, false, LinkKind::lkLink},
    {"TABLE", {"BACKGROUND"}, false, LinkKind::lkLink},
    {"INPUT", {"SRC"}, false, LinkKind::lkLink},
    {"APPLET", {"ARCHIVE", "CODE", "CODEBASE"}, true, LinkKind::lkLink},
    {"SCRIPT", {"SRC"}, false, LinkKind::lkLink},
    {"EMBED", {"SRC", "PLUGINSPAGE"}, false, LinkKind::lkLink},
    {"BGSOUND", {"SRC"}, false, LinkKind::lkLink},
    {"OBJECT", {"CODEBASE", "DATA", "USEMAP"}, false, LinkKind::lkLink},
    {"LINK", {"HREF"}, false, LinkKind::lkLink},
    {"SOURCE", {"SRC"}, false, LinkKind::lkLink},
    {"VIDEO", {"SRC"}, false, LinkKind::lkLink},
    {"AUDIO", {"SRC"}, false, LinkKind::lkLink},
    {"TRACK", {"SRC"}, false, LinkKind::lkLink},
    {"IMAGE", {"HREF", "XLINK:HREF"}, false, LinkKind::lkLink},
    {"USE", {"HREF", "XLINK:HREF"}, false, LinkKind::lkLink},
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
// is quoted with single quotes when it has none of those.
void WriteOldRef(PageContext& context, const char* attribute, const char* link) {
  const bool useSingle = std::strchr(link, '"') != nullptr && std::strchr(link, '\'') == nullptr;
  const char* quote = useSingle ? "'" : "\"";
  Write(context, " ");
  Write(context, attribute);
  Write(context, "=");
  Write(context, quote);
  Write(context, link);
  Write(context, quote);
}

// What one tag says about its link after the table and the META rules.
struct TagLink {
  char name[kTagNameSize] = "";
  const char* rest = "";
  LinkKind kind = LinkKind::lkNone;
  char link[kAttributeValueSize] = "";
  const char* attribute = "";
  bool isMeta = false;
  char content[kAttributeValueSize] = "";  // a META tag's CONTENT value
  bool restored = false;                   // the link was read back from OLDREF
};

void ReadTagLink(TagLink& tag, const char* text, char* base) {
  std::size_t position = 0;
  ReadTagName(tag.name, sizeof tag.name, text, position, kTagSingles, kTagNameBlanks);
  tag.rest = text + position;
  tag.kind = ClassifyLinkTag(tag.link, tag.attribute, base, tag.name, tag.rest);
  tag.isMeta = EqualNoCase(tag.name, "META");
  if (!tag.isMeta) return;
  char equiv[kAttributeValueSize];
  if (GetAttribute(equiv, sizeof equiv, "HTTP-EQUIV", tag.rest) &&
      GetAttribute(tag.content, sizeof tag.content, "CONTENT", tag.rest) &&
      GetAttribute(tag.link, sizeof tag.link, "URL", tag.content)) {
    tag.kind = LinkKind::lkLink;
    tag.restored = GetAttribute(tag.link, sizeof tag.link, "OLDREF", tag.content);
  }
}

void WriteRewritten(PageContext& context, const char* text, const TagLink& tag, const char* newValue) {
  char out[kRewrittenTagSize];
  if (tag.isMeta) {
    RewriteMetaRefresh(out, sizeof out, text, tag.content, newValue, tag.restored ? "" : tag.link);
  } else {
    ReplaceAttribute(out, sizeof out, text, tag.attribute, newValue);
  }
  Write(context, out);
}

}  // namespace

bool IsWebScheme(const char* scheme) { return EqualNoCase(scheme, "http") || EqualNoCase(scheme, "https"); }

LinkKind ClassifyLinkTag(char* link, const char*& attribute, char* base, const char* tagName,
                         const char* rest) {
  link[0] = '\0';
  attribute = "";
  if (EqualNoCase(tagName, "BASE")) {
    char href[kAttributeValueSize];
    if (base != nullptr && GetAttribute(href, sizeof href, "HREF", rest)) {
      CopyBounded(base, href, kPageBaseSize);
    }
    return LinkKind::lkNone;
  }
  for (const LinkTagRule& rule : kLinkTags) {
    if (EqualNoCase(tagName, rule.tag)) {
      attribute = FindLinkAttribute(link, rule, rest);
      return rule.kind;
    }
  }
  return LinkKind::lkNone;
}

void ResolvePageLink(char* absolute, const char* link, const char* base, const char* pageUrl) {
  if (base != nullptr && base[0] != '\0') {
    char scheme[kSchemeSize];
    SplitUrl(base, scheme, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (IsWebScheme(scheme)) {
      ResolveUrl(absolute, link, base);
      return;
    }
  }
  ResolveUrl(absolute, link, pageUrl);
}

void RewriteMetaRefresh(char* out, std::size_t size, const char* tag, const char* content,
                        const char* newAddress, const char* oldValue) {
  char newContent[kAttributeValueSize];
  ReplaceAttribute(newContent, sizeof newContent, content, "URL", newAddress);
  const std::size_t length = std::strlen(newContent);
  if (oldValue[0] != '\0' && length > 0) {
    if (newContent[length - 1] != ';') AppendBounded(newContent, ";");
    AppendBounded(newContent, " OLDREF=");
    AppendBounded(newContent, oldValue);
  }
  ReplaceAttribute(out, size, tag, "CONTENT", newContent);
}

void HandleTag(const char* original, PageContext& context) {
  // Attributes beyond the table's one link (srcset, poster, style) first;
  // their originals follow the tag's OLDREF.
  ExtraLinks extra;
  const char* text = RewriteExtraLinks(original, context, extra);

  TagLink tag;
  ReadTagLink(tag, text, context.base);
  LinkTarget target = LinkTarget::kUnchanged;
  char value[kUrlSize];
  if (tag.kind != LinkKind::lkNone && tag.link[0] != '\0') {
    // A stored page read again on an update: the web address it had.
    if (!tag.isMeta && GetAttribute(tag.link, sizeof tag.link, "OLDREF", tag.rest)) {
      tag.restored = true;
    }
    target = TargetOfLink(context, tag.link, tag.kind != LinkKind::lkForm, value);
  }
  if (target == LinkTarget::kUnchanged) {
    Write(context, text);
  } else {
    WriteRewritten(context, text, tag, value);
    if (target == LinkTarget::kLocal && !tag.isMeta && !tag.restored)
      WriteOldRef(context, "OLDREF", tag.link);
  }
  for (const ExtraLinks::Original& kept : extra.originals) {
    if (kept.attribute != nullptr) WriteOldRef(context, kept.attribute, kept.value);
  }
}

}  // namespace qvl
