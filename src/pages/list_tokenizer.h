// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts a mask list (masks separated by spaces) or an extension list (items
// separated by ";") into tokens, left to right. The tokenizer holds its list
// and position, so one list is scanned per tokenizer; it borrows the list
// text, which must outlive it.
#include <cstddef>

namespace qvl {

class ListTokenizer {
 public:
  // Only the first kListChars characters of a list are read.
  static constexpr std::size_t kListChars = 255;
  static constexpr std::size_t kTokenSize = kListChars + 1;

  ListTokenizer(const char* list, char separator);

  // Stores the next token and returns true, or returns false at the end of
  // the list. White space before a token is skipped. A token that begins
  // with a quote runs to the matching quote (a doubled quote stands for
  // one); one that begins with a digit is the run of digits, and the
  // character after it is dropped; any other runs to the separator, which
  // is dropped.
  [[nodiscard]] bool NextListToken(char (&token)[kTokenSize]);

 private:
  void TakeQuoted(char (&token)[kTokenSize]);
  void TakeDigits(char (&token)[kTokenSize]);
  void TakeToSeparator(char (&token)[kTokenSize]);

  const char* text_;
  std::size_t length_;
  std::size_t pos_ = 0;
  char separator_;
};

}  // namespace qvl
