// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/srcdoc.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/bounded.h"
#include "pages/character_references.h"
#include "pages/html_escape.h"
#include "pages/html_scanner.h"
#include "pages/link_rewriter.h"
#include "pages/tag_attributes.h"

namespace qvl {

namespace {

class StringOutput : public PageOutput {
 public:
  void Write(const char* data, std::size_t length) override { text.append(data, length); }
  std::string text;
};

// How often name occurs in text, ignoring ASCII case.
std::size_t MentionsOf(const std::string& text, const char* name) {
  const std::size_t length = std::strlen(name);
  std::size_t count = 0;
  for (std::size_t at = 0; at + length <= text.size(); ++at) {
    if (CompareNoCaseN(text.c_str() + at, name, length) == 0) ++count;
  }
  return count;
}

}  // namespace

bool HandleSrcdocTag(const char* tag, PageContext& context) {
  char name[kTagNameSize];
  std::size_t nameEnd = 0;
  if (!ReadTagName(name, sizeof name, tag, nameEnd, kTagSingles, kTagNameBlanks) ||
      !EqualNoCase(name, "IFRAME")) {
    return false;
  }
  // An unquoted value could not take the blanks the frame's scan adds.
  std::string value;
  if (!GetQuotedAttribute(value, "SRCDOC", tag + nameEnd)) return false;

  // The frame's page, with a BASE of its own that leaves the outer page's alone.
  const std::string markup = DecodeCharacterReferences(value, ReferenceContext::Attribute);
  StringOutput scanned;
  PageContext inner = context;
  char base[kPageBaseSize];
  CopyBounded(base, context.base != nullptr ? context.base : "");
  inner.base = base;
  inner.output = &scanned;
  inner.title = nullptr;
  ScanMarkup(markup.data(), markup.size(), inner);
  std::string escaped;
  AppendHtmlEscaped(escaped, scanned.text.c_str());

  // The tag's other links as usual, then the scanned page in its place.
  StringOutput handled;
  PageContext outer = context;
  outer.output = &handled;
  HandleTag(tag, outer);
  // Every SRCDOC the tag repeats takes the new value: room for each, or the
  // writer would drop a value and leave a bare "=" that swallows the next attribute.
  const std::size_t repeats = MentionsOf(handled.text, "srcdoc");
  std::vector<char> out(handled.text.size() + repeats * (escaped.size() + 2) + 1);
  ReplaceAttribute(out.data(), out.size(), handled.text.c_str(), "SRCDOC", escaped.c_str());
  context.output->Write(out.data(), std::strlen(out.data()));
  return true;
}

}  // namespace qvl
