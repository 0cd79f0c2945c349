// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the links of a stylesheet (every url(...), the string after an
// @import and the strings of an image-set(...)) in a stream of bytes and writes the stylesheet again with
// each link replaced as the caller decides. Comments and strings are passed over.
//
// A link replaced by a local reference keeps its original value in a
// comment right after it, url("img/a.png")/*OLDREF:../img/a.png*/, the way a
// stored page's tags keep theirs in OLDREF attributes: scanning the stored
// copy again reads the original from the comment, and writes the comment
// once, not a second time.
#include <cstddef>
#include <string>

#include "pages/page_output.h"

namespace qvl {

enum class CssLinkChange {
  Keep,     // the link stays as it is written
  ToWeb,    // replaced by an address on the web
  ToLocal,  // replaced by a reference to the local copy
};

class CssLinkRewrite {
 public:
  virtual ~CssLinkRewrite() = default;
  // link is the link's value (or the original read back from its comment);
  // unless the answer is CssLinkChange::Keep, value receives the new one.
  [[nodiscard]] virtual CssLinkChange Rewrite(const char* link, std::string& value) = 0;
};

inline constexpr const char* kCssOldRefOpen = "/*OLDREF:";
inline constexpr const char* kCssOldRefClose = "*/";

// The longest link value held whole; no web address comes near it, and a
// longer value (a large data: address, say) is passed on unchanged.
inline constexpr std::size_t kMaxCssLinkChars = 64 * 1024;

// Fed any number of byte runs, then Finish once. Holds one link at a time.
class CssScanner {
 public:
  CssScanner(CssLinkRewrite& links, PageOutput& output) : links_(links), output_(output) {}
  ~CssScanner() { Flush(); }
  CssScanner(const CssScanner&) = delete;
  CssScanner& operator=(const CssScanner&) = delete;

  // A new quoted value never uses this quote character (the quote of the
  // HTML attribute that holds the stylesheet).
  void AvoidQuote(char quote) { avoidQuote_ = quote; }

  void Feed(const char* data, std::size_t length);
  // Whatever is held goes out; the scanner is ready for a new stylesheet.
  void Finish();

 private:
  enum class State {
    Text,
    Escape,  // after "\" in text: the next byte is taken literally
    Slash,   // after "/": a comment may start
    Comment,
    CommentStar,  // after "*" inside a comment
    String,
    StringEscape,
    AfterImport,  // after "@import": blanks, then maybe a string
    LinkValue,    // the value of url( ... ) or of an @import string
    SkipUrl,      // the rest of a url( ... ) too long to hold
    AfterLink,    // a link ended: is its original kept right after it?
    OldRef,       // inside the comment that keeps the original
  };

  void Take(char c);
  bool WordIs(const char* word) const;
  void TakeText(char c);
  void TakeComment(char c);
  void TakeString(char c);
  // Follows escapes and quotes inside url( ); true at the ')' closing it.
  bool UrlValueCloses(char c);
  void TakeSkippedUrl(char c);
  void TakeLinkValue(char c);
  void TakeAfterLink(char c);
  void TakeOldRef(char c);
  bool KeepOldRefChar(char c);
  void StartLink(bool isUrl, char quote);
  void LinkEnded(char closer);
  void DecideLink(bool restored);
  void Replay(const char* held, std::size_t length, char c);

  void Put(char c);
  void Put(const char* text, std::size_t length);
  void Put(const char* text);
  void Flush();

  CssLinkRewrite& links_;
  PageOutput& output_;
  State state_ = State::Text;
  char quote_ = 0;       // the open string's quote, or the url value's
  char avoidQuote_ = 0;  // 0: none
  // The word that ends at the current byte, lower case, enough to tell
  // "url", "@import" and "-webkit-image-set"; longer words are marked too
  // long.
  char word_[20] = "";
  std::size_t wordLength_ = 0;
  // Open parentheses of an image-set( ); its strings at depth 1 are links.
  int imageSetDepth_ = 0;

  // The link being read: raw bytes as written, between "(" and ")" or
  // between the quotes of an @import.
  bool linkIsUrl_ = false;
  char linkQuote_ = 0;  // the quote of the @import string, or of the url value
  bool linkInQuote_ = false;
  bool linkEscape_ = false;
  std::string link_;
  char closer_ = 0;  // ")" or the @import quote, written after the value
  // What follows the link while it is matched against kCssOldRefOpen.
  char after_[16] = "";
  std::size_t afterLength_ = 0;
  std::string oldRef_;
  bool oldRefStar_ = false;

  char buffer_[4096];
  std::size_t buffered_ = 0;
};

}  // namespace qvl
