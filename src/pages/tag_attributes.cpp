// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/tag_attributes.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "common/ascii.h"

namespace qvl {

namespace {

// One token as a span of the text: the raw span covers the quotes of a
// quoted string, the content span does not.
struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t rawBegin = 0;
  std::size_t rawEnd = 0;
  std::size_t contentBegin = 0;
  std::size_t contentEnd = 0;
  char quote = '"';
  bool closed = true;  // a quoted string had its closing quote
};

// The sets hold a handful of characters; a plain loop beats a library call
// made for every byte of every tag.
bool InSet(char c, const char* set) {
  if (c == '\0') return false;
  for (; *set != '\0'; ++set) {
    if (*set == c) return true;
  }
  return false;
}

constexpr bool SameCharacters(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// The attribute walk reads every byte of every tag several times; its sets
// are fixed, so they are tested as comparisons rather than searched.
struct AttributeSets {
  static constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
  }
  static constexpr bool IsSingle(char c) { return c == '='; }
};
static_assert(SameCharacters(kAttributeBlanks, "\n\r\t\f ") && SameCharacters(kTagSingles, "="));

// Sets a caller names.
struct GivenSets {
  const char* singles;
  const char* blanks;
  bool IsBlank(char c) const { return InSet(c, blanks); }
  bool IsSingle(char c) const { return InSet(c, singles); }
};

// Where in an attribute list a token is read. Browsers give quotes a
// meaning only where a value starts; elsewhere they belong to the word.
enum class TokenPlace {
  Any,    // the general tokenizer: a quote starts a quoted token anywhere
  Name,   // a word runs to a blank or "="
  Value,  // a quote starts a quoted value, else a word runs to the next blank
};

template <class Sets>
Token ScanToken(const char* text, std::size_t position, const Sets& sets, TokenPlace place) {
  Token token;
  token.rawBegin = token.contentBegin = position;
  std::size_t p = position;
  const char c = text[p];
  if (c == '\0') return token;
  const bool valueWord = place == TokenPlace::Value;
  if (sets.IsBlank(c)) {
    token.kind = TokenKind::Blank;
    while (sets.IsBlank(text[p])) ++p;
  } else if (sets.IsSingle(c) && !valueWord) {
    token.kind = TokenKind::Char;
    ++p;
  } else if ((c == '"' || c == '\'') && place != TokenPlace::Name) {
    token.kind = TokenKind::Quoted;
    token.quote = c;
    token.contentBegin = ++p;
    while (text[p] != '\0' && text[p] != c) ++p;
    token.contentEnd = p;
    token.closed = text[p] == c;
    if (token.closed) ++p;
    token.rawEnd = p;
    return token;
  } else {
    token.kind = TokenKind::Word;
    while (text[p] != '\0' && !sets.IsBlank(text[p]) && (valueWord || !sets.IsSingle(text[p]))) ++p;
  }
  token.contentEnd = token.rawEnd = p;
  return token;
}

// Copies the content of a token, cut at the token capacity and at size - 1.
void CopyContent(char* out, std::size_t size, const char* text, const Token& token) {
  if (size == 0) return;
  std::size_t length = token.contentEnd - token.contentBegin;
  if (length > kTokenSize - 1) length = kTokenSize - 1;
  if (length > size - 1) length = size - 1;
  std::memcpy(out, text + token.contentBegin, length);
  out[length] = '\0';
}

bool ContentEquals(const char* text, const Token& token, const char* name) {
  const std::size_t length = token.contentEnd - token.contentBegin;
  return length == std::strlen(name) && CompareNoCaseN(text + token.contentBegin, name, length) == 0;
}

// Appends whole pieces only: with a size, AppendBounded's rule (the text
// never grows beyond size - 2 characters); without one, everything.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(std::size_t size = SIZE_MAX) : size_(size) {}
  void Append(const char* piece, std::size_t length) {
    if (size_ < 2 || text.size() + length >= size_ - 1) return;
    text.append(piece, length);
  }
  void Append(const char* piece) { Append(piece, std::strlen(piece)); }
  // quote, piece, quote as one piece.
  void AppendQuoted(char quote, const char* piece, std::size_t length) {
    if (size_ < 2 || text.size() + length + 2 >= size_ - 1) return;
    Append(&quote, 1);
    Append(piece, length);
    Append(&quote, 1);
  }
  // The text into out, which has the size given.
  void CopyTo(char* out) const {
    if (size_ == 0) return;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
  }

  std::string text;

 private:
  std::size_t size_;
};

// A token as it was written; a quoted string whose closing quote was
// missing gets one.
void AppendToken(BoundedBuilder& builder, const char* text, const Token& token) {
  if (token.kind == TokenKind::Quoted && !token.closed) {
    builder.AppendQuoted(token.quote, text + token.contentBegin, token.contentEnd - token.contentBegin);
  } else {
    builder.Append(text + token.rawBegin, token.rawEnd - token.rawBegin);
  }
}

// Walks the attributes of a tag as a browser reads them: every word is an
// attribute's name, "=" after it (blanks around allowed) makes the next word
// or quoted string its value, and the value of the wanted attribute is
// reported. A value is never taken for a name, and a quote means something
// only where a value starts.
class AttributeWalk {
 public:
  AttributeWalk(const char* text, const char* name) : text_(text), name_(name) {}

  // The next token, or one of kind TokenKind::End.
  Token Next() {
    const Token token = ScanToken(text_, position_, AttributeSets{},
                                  state_ == State::Valued ? TokenPlace::Value : TokenPlace::Name);
    position_ = token.rawEnd;
    Step(token);
    return token;
  }
  // The token just taken was the wanted attribute's value.
  bool IsValue() const { return isValue_; }
  // The token just taken was the wanted attribute's name.
  bool IsName() const { return isName_; }

 private:
  enum class State { Looking, Named, Valued };

  // The same rules as TagTextState, token by token: an "=" always starts a
  // value, which belongs to the wanted attribute only right after its name.
  void Step(const Token& token) {
    isValue_ = isName_ = false;
    if (token.kind == TokenKind::Blank || token.kind == TokenKind::End) return;
    if (state_ == State::Valued) {
      isValue_ = matching_;
      state_ = State::Looking;
    } else if (token.kind == TokenKind::Word) {
      matching_ = isName_ = ContentEquals(text_, token, name_);
      state_ = State::Named;
    } else {
      matching_ = matching_ && state_ == State::Named;
      state_ = State::Valued;
    }
  }

  const char* text_;
  const char* name_;
  std::size_t position_ = 0;
  State state_ = State::Looking;
  bool matching_ = false;
  bool isValue_ = false;
  bool isName_ = false;
};

}  // namespace

TokenKind NextToken(char* out, std::size_t size, const char* text, std::size_t& position, char& quote,
                    const char* singles, const char* blanks) {
  const Token token = ScanToken(text, position, GivenSets{singles, blanks}, TokenPlace::Any);
  quote = token.quote;
  if (token.kind == TokenKind::End) {
    if (size > 0) out[0] = '\0';
    return TokenKind::End;
  }
  CopyContent(out, size, text, token);
  position = token.rawEnd;
  return token.kind;
}

bool ReadTagName(char* out, std::size_t size, const char* text, std::size_t& position, const char* singles,
                 const char* blanks) {
  while (InSet(text[position], blanks)) ++position;
  char quote = '"';
  return NextToken(out, size, text, position, quote, singles, blanks) != TokenKind::End;
}

namespace {

// A tag whose text does not hold the name anywhere cannot have the
// attribute; most tags are asked for several they do not have, and this
// test is much cheaper than the walk.
bool MentionsNoCase(const char* text, const char* name) {
  const std::size_t length = std::strlen(name);
  if (length == 0) return true;
  // Setting bit 5 folds a letter's two cases into one; other bytes that
  // fold onto it are sorted out by the comparison.
  const auto folded = [](char c) { return static_cast<char>(c | 0x20); };
  const char first = folded(name[0]);
  for (const char* p = text; *p != '\0'; ++p) {
    if (folded(*p) == first && CompareNoCaseN(p, name, length) == 0) return true;
  }
  return false;
}

}  // namespace

namespace {

// The token holding the first value of the attribute, if there is one.
bool FindValue(const char* name, const char* text, Token& value) {
  if (!MentionsNoCase(text, name)) return false;
  AttributeWalk walk(text, name);
  for (Token token = walk.Next(); token.kind != TokenKind::End; token = walk.Next()) {
    if (walk.IsValue()) {
      value = token;
      return true;
    }
  }
  return false;
}

}  // namespace

bool GetAttribute(char* out, std::size_t size, const char* name, const char* text) {
  Token token;
  if (!FindValue(name, text, token)) return false;
  CopyContent(out, size, text, token);
  return true;
}

bool GetAttributeText(std::string& out, const char* name, const char* text) {
  Token token;
  if (!FindValue(name, text, token)) return false;
  out.assign(text + token.contentBegin, token.contentEnd - token.contentBegin);
  return true;
}

bool GetQuotedAttribute(std::string& out, const char* name, const char* text) {
  Token token;
  if (!FindValue(name, text, token) || token.kind != TokenKind::Quoted) return false;
  out.assign(text + token.contentBegin, token.contentEnd - token.contentBegin);
  return true;
}

namespace {

// A value that a bare word cannot hold.
bool NeedsQuotes(const char* value) {
  return value[0] == '\0' || std::strpbrk(value, " \t\n\r\f;\"'<>=`") != nullptr;
}

}  // namespace

namespace {

void ReplaceInto(BoundedBuilder& builder, const char* text, const char* name, const char* newValue) {
  AttributeWalk walk(text, name);
  for (Token token = walk.Next(); token.kind != TokenKind::End; token = walk.Next()) {
    if (walk.IsValue() && token.kind == TokenKind::Quoted) {
      // A value holding the old quote would end early and read back cut:
      // the other quote is taken when the value does not hold it too.
      const char other = token.quote == '"' ? '\'' : '"';
      const bool swap =
          std::strchr(newValue, token.quote) != nullptr && std::strchr(newValue, other) == nullptr;
      builder.AppendQuoted(swap ? other : token.quote, newValue, std::strlen(newValue));
    } else if (walk.IsValue() && NeedsQuotes(newValue)) {
      // Written bare, the value would end at its first blank.
      builder.AppendQuoted(std::strchr(newValue, '"') == nullptr ? '"' : '\'', newValue,
                           std::strlen(newValue));
    } else if (walk.IsValue()) {
      builder.Append(newValue);
    } else {
      AppendToken(builder, text, token);
    }
  }
}

}  // namespace

void ReplaceAttribute(char* out, std::size_t size, const char* text, const char* name, const char* newValue) {
  BoundedBuilder builder(size);
  ReplaceInto(builder, text, name, newValue);
  builder.CopyTo(out);
}

std::string ReplaceAttributeText(const char* text, const char* name, const char* newValue) {
  BoundedBuilder builder;
  ReplaceInto(builder, text, name, newValue);
  return std::move(builder.text);
}

std::string RenameAttribute(const char* text, const char* name, const char* newName) {
  BoundedBuilder builder;
  AttributeWalk walk(text, name);
  for (Token token = walk.Next(); token.kind != TokenKind::End; token = walk.Next()) {
    if (walk.IsName()) {
      builder.Append(newName);
    } else {
      AppendToken(builder, text, token);
    }
  }
  return std::move(builder.text);
}

}  // namespace qvl
