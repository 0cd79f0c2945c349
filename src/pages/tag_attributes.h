// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small tokenizer used inside one tag: the tag name, the value of an
// attribute, and the tag written again with one attribute's value changed.
// It knows nothing of entities; quotes have no escapes.
#include <cstddef>
#include <string>

namespace qvl {

enum class TokenKind : int {
  End = 0,     // no more text
  Blank = 1,   // a run of blank characters
  Char = 2,    // one character of the single-character set
  Quoted = 3,  // the text between a pair of quotes, without them
  Word = 4,    // a run of characters that are neither blanks nor singles
};

inline constexpr const char* kTagNameBlanks = "\n\r\t ";
// What separates attributes in a browser: white space only.
inline constexpr const char* kAttributeBlanks = "\n\r\t\f ";
inline constexpr const char* kTagSingles = "=";

// Buffer sizes, terminating zero included.
inline constexpr std::size_t kTagNameSize = 73;  // 72 characters
inline constexpr std::size_t kTokenSize = 1025;  // 1024 characters
inline constexpr std::size_t kAttributeValueSize = 1024;
inline constexpr std::size_t kRewrittenTagSize = 4096;

// Stores the token at position into out (size bytes, cut at size - 1
// characters), moves position past it and returns its kind, or TokenKind::End at the
// end of the text (position unchanged). A token longer than out is cut in out
// only: position always moves past the whole token, so the text's structure
// is never lost. quote receives the quote character of a TokenKind::Quoted token and
// '"' for every other kind. A missing closing quote ends the token at the end
// of the text.
[[nodiscard]] TokenKind NextToken(char* out, std::size_t size, const char* text, std::size_t& position,
                                  char& quote, const char* singles, const char* blanks);

// Skips blanks, then stores one token as NextToken does. False, with out
// empty, when only blanks (or nothing) are left.
[[nodiscard]] bool ReadTagName(char* out, std::size_t size, const char* text, std::size_t& position,
                               const char* singles, const char* blanks);

// Finds "name = value" among the tokens of text (attribute sets; the name
// compared ignoring ASCII case) and copies the first value found into out
// (size bytes, cut). An unquoted value runs to the next blank. False,
// leaving out unchanged, when there is none.
[[nodiscard]] bool GetAttribute(char* out, std::size_t size, const char* name, const char* text);

// GetAttribute into a string that holds the whole value, however long.
[[nodiscard]] bool GetAttributeText(std::string& out, const char* name, const char* text);

// The first value of the attribute, whole, when it is quoted; false when
// the tag has none or its first one is a bare word.
[[nodiscard]] bool GetQuotedAttribute(std::string& out, const char* name, const char* text);

// Writes text again into out (size bytes) with the value of every occurrence
// of the attribute replaced by newValue, quoted as the old value was. All
// other text comes out as it went in, except that a quoted string whose
// closing quote was missing gets one. A piece that does not fit is left out
// whole.
void ReplaceAttribute(char* out, std::size_t size, const char* text, const char* name, const char* newValue);
// The same with nothing left out, however long the text and the value.
[[nodiscard]] std::string ReplaceAttributeText(const char* text, const char* name, const char* newValue);

// text again with every attribute called name renamed to newName, its
// value and all other text as they were.
[[nodiscard]] std::string RenameAttribute(const char* text, const char* name, const char* newName);

// Follows a tag's text character by character as the attribute walk reads
// it, so that the page scanner knows when a ">" or "<" lies inside a quoted
// value: quotes count only where a value starts, right after "=" and blanks.
class TagTextState {
 public:
  // Called for every byte of every tag: defined here so the walk inlines it.
  void Take(char c) {
    switch (place_) {
      case Place::Name:
        if (c == '=') place_ = Place::ValueStart;
        break;
      case Place::ValueStart:
        if (c == '"' || c == '\'') {
          quote_ = c;
          place_ = Place::Quoted;
        } else if (!IsBlank(c)) {
          place_ = Place::Unquoted;
        }
        break;
      case Place::Unquoted:
        if (IsBlank(c)) place_ = Place::Name;
        break;
      case Place::Quoted:
        if (c == quote_) place_ = Place::Name;
        break;
    }
  }
  bool InQuotedValue() const { return place_ == Place::Quoted; }
  // The text so far ends in "=" (and blanks): what follows is a value.
  bool AwaitsValue() const { return place_ == Place::ValueStart; }
  // Outside every value: after the tag name, an attribute name or a value.
  bool BetweenAttributes() const { return place_ == Place::Name; }

 private:
  enum class Place { Name, ValueStart, Unquoted, Quoted };
  // kAttributeBlanks, as comparisons.
  static constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
  }
  Place place_ = Place::Name;
  char quote_ = '\0';
};

}  // namespace qvl
