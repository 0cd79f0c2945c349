#include "pages/tag_attributes.h"

#include <cstring>

#include "common/ascii.h"

namespace qvl {

namespace {

// One token as a span of the text: the raw span covers the quotes of a
// quoted string, the content span does not.
struct Token {
  TokenKind kind = TokenKind::tkEnd;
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

Token ScanToken(const char* text, std::size_t position, const char* singles, const char* blanks) {
  Token token;
  token.rawBegin = token.contentBegin = position;
  std::size_t p = position;
  const char c = text[p];
  if (c == '\0') return token;
  if (InSet(c, blanks)) {
    token.kind = TokenKind::tkBlank;
    while (InSet(text[p], blanks)) ++p;
  } else if (InSet(c, singles)) {
    token.kind = TokenKind::tkChar;
    ++p;
  } else if (c == '"' || c == '\'') {
    token.kind = TokenKind::tkQuoted;
    token.quote = c;
    token.contentBegin = ++p;
    while (text[p] != '\0' && text[p] != c) ++p;
    token.contentEnd = p;
    token.closed = text[p] == c;
    if (token.closed) ++p;
    token.rawEnd = p;
    return token;
  } else {
    token.kind = TokenKind::tkWord;
    while (text[p] != '\0' && !InSet(text[p], blanks) && !InSet(text[p], singles)) ++p;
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

// Appends whole pieces only, with AppendBounded's rule: the text never grows
// beyond size - 2 characters.
class BoundedBuilder {
 public:
  BoundedBuilder(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = '\0';
  }
  void Append(const char* piece, std::size_t length) {
    if (size_ < 2 || length_ + length >= size_ - 1) return;
    std::memcpy(out_ + length_, piece, length);
    length_ += length;
    out_[length_] = '\0';
  }
  void Append(const char* piece) { Append(piece, std::strlen(piece)); }
  // quote, piece, quote as one piece.
  void AppendQuoted(char quote, const char* piece, std::size_t length) {
    if (size_ < 2 || length_ + length + 2 >= size_ - 1) return;
    Append(&quote, 1);
    Append(piece, length);
    Append(&quote, 1);
  }

 private:
  char* out_;
  std::size_t size_;
  std::size_t length_ = 0;
};

enum class AttributeState { Looking, Named, Valued };

// The three-state walk shared by GetAttribute and ReplaceAttribute: returns
// true when the token is the attribute's value, and moves the state on.
bool StepAttributeState(AttributeState& state, const char* text, const Token& token, const char* name) {
  switch (state) {
    case AttributeState::Looking:
      if (token.kind == TokenKind::tkWord && ContentEquals(text, token, name)) state = AttributeState::Named;
      return false;
    case AttributeState::Named:
      if (token.kind == TokenKind::tkChar) {
        state = AttributeState::Valued;
      } else if (token.kind != TokenKind::tkBlank) {
        state = AttributeState::Looking;
      }
      return false;
    case AttributeState::Valued:
      if (token.kind == TokenKind::tkQuoted || token.kind == TokenKind::tkWord) {
        state = AttributeState::Looking;
        return true;
      }
      if (token.kind != TokenKind::tkBlank) state = AttributeState::Looking;
      return false;
  }
  return false;
}

}  // namespace

TokenKind NextToken(char* out, std::size_t size, const char* text, std::size_t& position, char& quote,
                    const char* singles, const char* blanks) {
  const Token token = ScanToken(text, position, singles, blanks);
  quote = token.quote;
  if (token.kind == TokenKind::tkEnd) {
    if (size > 0) out[0] = '\0';
    return TokenKind::tkEnd;
  }
  CopyContent(out, size, text, token);
  position = token.rawEnd;
  return token.kind;
}

bool ReadTagName(char* out, std::size_t size, const char* text, std::size_t& position, const char* singles,
                 const char* blanks) {
  while (InSet(text[position], blanks)) ++position;
  char quote = '"';
  return NextToken(out, size, text, position, quote, singles, blanks) != TokenKind::tkEnd;
}

bool GetAttribute(char* out, std::size_t size, const char* name, const char* text) {
  AttributeState state = AttributeState::Looking;
  std::size_t position = 0;
  for (;;) {
    const Token token = ScanToken(text, position, kTagSingles, kAttributeBlanks);
    if (token.kind == TokenKind::tkEnd) return false;
    position = token.rawEnd;
    if (StepAttributeState(state, text, token, name)) {
      CopyContent(out, size, text, token);
      return true;
    }
  }
}

namespace {

// A value that a bare word cannot hold.
bool NeedsQuotes(const char* value) {
  return value[0] == '\0' || std::strpbrk(value, " \t\n\r\f;\"'<>=`") != nullptr;
}

}  // namespace

void ReplaceAttribute(char* out, std::size_t size, const char* text, const char* name, const char* newValue) {
  BoundedBuilder builder(out, size);
  AttributeState state = AttributeState::Looking;
  std::size_t position = 0;
  for (;;) {
    const Token token = ScanToken(text, position, kTagSingles, kAttributeBlanks);
    if (token.kind == TokenKind::tkEnd) return;
    position = token.rawEnd;
    const bool isValue = StepAttributeState(state, text, token, name);
    if (isValue && token.kind == TokenKind::tkQuoted) {
      builder.AppendQuoted(token.quote, newValue, std::strlen(newValue));
    } else if (isValue && NeedsQuotes(newValue)) {
      // Written bare, the value would end at its first blank.
      builder.AppendQuoted(std::strchr(newValue, '"') == nullptr ? '"' : '\'', newValue,
                           std::strlen(newValue));
    } else if (isValue) {
      builder.Append(newValue);
    } else if (token.kind == TokenKind::tkQuoted && !token.closed) {
      builder.AppendQuoted(token.quote, text + token.contentBegin, token.contentEnd - token.contentBegin);
    } else {
      builder.Append(text + token.rawBegin, token.rawEnd - token.rawBegin);
    }
  }
}

}  // namespace qvl
