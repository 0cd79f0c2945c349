// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/raw_text.h"

#include <cstring>

#include "common/ascii.h"

namespace qvl {

namespace {

constexpr const char* kRawElements[] = {"SCRIPT", "STYLE", "TEMPLATE", "TEXTAREA", "XMP", "NOFRAMES"};

// Where a tag name ends as a browser reads it.
constexpr bool EndsTagName(char c) { return IsWhiteChar(c) || c == '/' || c == '>'; }

std::size_t TagNameLength(const char* tag, std::size_t length) {
  std::size_t n = 0;
  while (n < length && !EndsTagName(tag[n])) ++n;
  return n;
}

bool NameIs(const char* tag, std::size_t nameLength, const char* name) {
  return nameLength == std::strlen(name) && CompareNoCaseN(tag, name, nameLength) == 0;
}

}  // namespace

RawText RawTextOpenedBy(const char* tag, std::size_t length, bool& style) {
  style = false;
  const std::size_t nameLength = TagNameLength(tag, length);
  if (NameIs(tag, nameLength, "PLAINTEXT")) return RawText::Plaintext;
  for (const char* name : kRawElements) {
    if (NameIs(tag, nameLength, name)) {
      style = NameIs(tag, nameLength, "STYLE");
      return RawText::Element;
    }
  }
  return RawText::None;
}

void RawTextEnd::Begin(RawText kind, const char* tag, std::size_t length) {
  kind_ = kind;
  matched_ = 0;
  // A comment's opener "<!--" already holds the first two dashes of "-->".
  dashes_ = 2;
  nameLength_ = 0;
  if (kind != RawText::Element) return;
  const std::size_t nameLength = TagNameLength(tag, length);
  // Only the names of kRawElements come here; they all fit.
  if (nameLength >= sizeof name_) return;
  for (std::size_t i = 0; i < nameLength; ++i) name_[i] = ToUpperAscii(tag[i]);
  nameLength_ = nameLength;
}

bool RawTextEnd::Take(char c) {
  if (kind_ == RawText::Comment) {
    if (c == '>' && dashes_ >= 2) return true;
    dashes_ = c == '-' ? dashes_ + 1 : 0;
    return false;
  }
  if (kind_ != RawText::Element || nameLength_ == 0) return false;
  if (matched_ == 0) {
    matched_ = c == '<' ? 1 : 0;
    return false;
  }
  const bool fits = matched_ == 1                ? c == '/'
                    : matched_ < 2 + nameLength_ ? ToUpperAscii(c) == name_[matched_ - 2]
                                                 : EndsTagName(c);
  if (fits && matched_ == 2 + nameLength_) {
    ++matched_;
    return true;
  }
  if (fits) {
    ++matched_;
  } else {
    matched_ = c == '<' ? 1 : 0;
  }
  return false;
}

}  // namespace qvl
