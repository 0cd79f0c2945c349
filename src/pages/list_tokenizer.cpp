// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/list_tokenizer.h"

#include "common/ascii.h"

namespace qvl {
namespace {
std::size_t LengthUpTo(const char* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}
}  // namespace

ListTokenizer::ListTokenizer(const char* list, char separator)
    : text_(list), length_(LengthUpTo(list, kListChars)), separator_(separator) {}

bool ListTokenizer::NextListToken(char (&token)[kTokenSize]) {
  token[0] = '\0';
  while (pos_ < length_ && IsWhiteChar(text_[pos_])) ++pos_;
  if (pos_ >= length_) return false;
  const char first = text_[pos_];
  if (first == '"' || first == '\'') {
    TakeQuoted(token);
  } else if (IsDigitChar(first)) {
    TakeDigits(token);
  } else {
    TakeToSeparator(token);
  }
  // True does not mean a token with text: with ";" as separator, "a;;b" gives "a", an empty token
  // and "b".
  return true;
}

// Tokens never exceed the list, which is at most kListChars long, so the
// token buffer cannot overflow.
void ListTokenizer::TakeQuoted(char (&token)[kTokenSize]) {
  // Steps over the opening quote. Without a closing one the token runs to the end of the list.
  const char quote = text_[pos_++];
  std::size_t n = 0;
  while (pos_ < length_) {
    const char c = text_[pos_++];
    if (c == quote) {
      // Looks one character ahead to tell a doubled quote from the closing one: "a""b" gives a"b.
      if (pos_ < length_ && text_[pos_] == quote) {
        ++pos_;
      } else {
        break;  // the closing quote
      }
    }
    token[n++] = c;
  }
  token[n] = '\0';
}

void ListTokenizer::TakeDigits(char (&token)[kTokenSize]) {
  std::size_t n = 0;
  while (pos_ < length_ && IsDigitChar(text_[pos_])) token[n++] = text_[pos_++];
  token[n] = '\0';
  if (pos_ < length_) ++pos_;
}

void ListTokenizer::TakeToSeparator(char (&token)[kTokenSize]) {
  std::size_t n = 0;
  while (pos_ < length_ && text_[pos_] != separator_) token[n++] = text_[pos_++];
  token[n] = '\0';
  if (pos_ < length_) ++pos_;
}

}  // namespace qvl
