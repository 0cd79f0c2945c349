// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The elements whose content a browser reads as plain text, not as tags
// (scripts, style sheets, templates, text areas, comments and a few old
// ones), and the watch for where that content ends. A script that builds
// markup in a string must reach the stored copy byte for byte: read as tags,
// its strings would be rewritten and made-up addresses fetched.
#include <cstddef>

namespace qvl {

enum class RawText {
  None,       // tags are tags
  Element,    // up to the element's own end tag ("</script" and a delimiter)
  Comment,    // up to "-->" (a "<!-->" ends at once)
  Plaintext,  // to the end of the page: PLAINTEXT has no end tag
};

// What a start tag's text (without "<" and ">") opens. style tells that the
// content is a style sheet, which the CSS scanner reads.
RawText RawTextOpenedBy(const char* tag, std::size_t length, bool& style);

// Follows the bytes of a raw content one at a time and says when its end
// has been read.
class RawTextEnd {
 public:
  // tag: the start tag's text, whose name the end tag must repeat.
  void Begin(RawText kind, const char* tag, std::size_t length);
  // True when c completed the end: for an element, "</name" and the byte
  // after it, which began MatchedLength() bytes back (that text is the end
  // tag's, not content); for a comment, the ">" of "-->", which belongs to
  // the content as the comment's own text.
  [[nodiscard]] bool Take(char c);
  // Bytes at the end of what was taken that may still start the end tag:
  // they are held back when a run of content is passed on.
  std::size_t MatchedLength() const { return matched_; }

 private:
  RawText kind_ = RawText::None;
  char name_[16] = "";
  std::size_t nameLength_ = 0;
  std::size_t matched_ = 0;  // element: bytes of "</name" seen so far
  int dashes_ = 0;           // comment: "-" just before this byte
};

}  // namespace qvl
