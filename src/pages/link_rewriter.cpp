#include "pages/link_rewriter.h"

#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/file_class.h"
#include "pages/link_filter.h"
#include "pages/local_reference.h"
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

bool IsWebScheme(const char* scheme) { return EqualNoCase(scheme, "http") || EqualNoCase(scheme, "https"); }

bool IsHttpOrRelative(const char* link, UrlPartMask& mask) {
  char scheme[kSchemeSize];
  mask = SplitUrl(link, scheme, nullptr, nullptr, nullptr, nullptr, nullptr);
  return scheme[0] == '\0' || IsWebScheme(scheme);
}

void Write(PageContext& context, const char* text) {
  if (context.output != nullptr) context.output->Write(text, std::strlen(text));
}

// The OLDREF attribute normally takes double quotes; a link holding one
// would end it early and come back cut on the next update, so such a link
// is quoted with single quotes when it has none of those.
void WriteOldRef(PageContext& context, const char* link) {
  const bool useSingle = std::strchr(link, '"') != nullptr && std::strchr(link, '\'') == nullptr;
  const char* quote = useSingle ? "'" : "\"";
  Write(context, " OLDREF=");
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

// Queues the link and yields its local file name; false when it is not
// fetched (the rules, the level, a form) or cannot be recorded.
bool FetchLink(PageContext& context, const TagLink& tag, const char* absolute, LinkPlace& place) {
  if (!context.followLinks || tag.kind == LinkKind::lkForm || context.registry == nullptr ||
      context.project == nullptr) {
    return false;
  }
  const TEntry* entry = context.project->Entries.Get(context.page.entryIndex);
  if (entry == nullptr) return false;
  int fileClass = 0;
  if (!TestLink(absolute, *entry, fileClass)) return false;
  return context.registry->RegisterLink(absolute, context.page.level + 1, !IsPageClass(fileClass),
                                        context.page.entryIndex, place);
}

}  // namespace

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

void HandleTag(const char* text, PageContext& context) {
  TagLink tag;
  ReadTagLink(tag, text, context.base);

  bool resolved = false;
  bool fetch = false;
  char absolute[kUrlSize];
  if (tag.kind != LinkKind::lkNone && tag.link[0] != '\0') {
    // A stored page read again on an update: the web address it had.
    if (!tag.isMeta && GetAttribute(tag.link, sizeof tag.link, "OLDREF", tag.rest)) {
      tag.restored = true;
    }
    UrlPartMask mask = 0;
    if (IsHttpOrRelative(tag.link, mask)) {
      ResolvePageLink(absolute, tag.link, context.base, context.page.url);
      resolved = fetch = true;
    }
    // A bare fragment stays within the page.
    if (mask == kUrlHasFragment) fetch = false;
  }

  LinkPlace place;
  if (fetch && FetchLink(context, tag, absolute, place)) {
    // The file lies where its known address puts it; the link's fragment
    // still follows.
    char target[kUrlSize];
    CopyBounded(target, place.address[0] != '\0' ? place.address : absolute);
    if (const char* fragment = std::strchr(absolute, '#')) AppendBounded(target, fragment);
    char reference[kLocalReferenceSize];
    LocalReference(reference, context.project->StorageMode, context.location.url, target, place.localName);
    WriteRewritten(context, text, tag, reference);
    if (!tag.isMeta && !tag.restored) WriteOldRef(context, tag.link);
  } else if (resolved) {
    WriteRewritten(context, text, tag, absolute);
  } else {
    Write(context, text);
  }
}

}  // namespace qvl
