// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/css_scanner.h"

#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"

namespace qvl {

namespace {

constexpr std::size_t kOldRefOpenLength = 9;  // "/*OLDREF:"

constexpr bool IsCssBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
constexpr bool IsQuote(char c) { return c == '"' || c == '\''; }
constexpr bool IsWordChar(char c) {
  return IsAlphaChar(c) || IsDigitChar(c) || c == '-' || c == '_' || c == '@' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The characters an unquoted url( ) value cannot hold.
bool NeedsQuotes(const char* value) { return std::strpbrk(value, " \t\n\r\f\"'()\\") != nullptr; }

// The value of a url( ) as written: blanks around it and its quotes
// removed. False when it holds an escape, which is left as it stands.
bool UnquotedUrlValue(const char* raw, char* out, std::size_t size, char& quote) {
  const char* start = raw;
  while (IsCssBlank(*start)) ++start;
  const char* end = start + std::strlen(start);
  while (end > start && IsCssBlank(end[-1])) --end;
  quote = 0;
  if (end > start && IsQuote(*start)) {
    quote = *start;
    ++start;
    if (end > start && end[-1] == quote) --end;
  }
  const std::size_t length = static_cast<std::size_t>(end - start);
  if (length >= size || std::memchr(start, '\\', length) != nullptr) return false;
  std::memcpy(out, start, length);
  out[length] = '\0';
  return true;
}

}  // namespace

void CssScanner::Feed(const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) Take(data[i]);
}

void CssScanner::Take(char c) {
  switch (state_) {
    case State::Text:
      TakeText(c);
      return;
    case State::Slash:
    case State::Comment:
    case State::CommentStar:
      TakeComment(c);
      return;
    case State::Escape:
    case State::String:
    case State::StringEscape:
      TakeString(c);
      return;
    case State::AfterImport:
      if (IsCssBlank(c)) {
        Put(c);
      } else if (IsQuote(c)) {
        Put(c);
        StartLink(false, c);
      } else {
        state_ = State::Text;
        TakeText(c);
      }
      return;
    case State::LinkValue:
      TakeLinkValue(c);
      return;
    case State::SkipUrl:
      TakeSkippedUrl(c);
      return;
    case State::AfterLink:
      TakeAfterLink(c);
      return;
    case State::OldRef:
      TakeOldRef(c);
      return;
  }
}

void CssScanner::TakeComment(char c) {
  if (state_ == State::Slash) {
    state_ = State::Text;
    if (c != '*') {
      TakeText(c);
      return;
    }
    state_ = State::Comment;
  } else if (state_ == State::CommentStar && c == '/') {
    state_ = State::Text;
  } else {
    state_ = c == '*' ? State::CommentStar : State::Comment;
  }
  Put(c);
}

void CssScanner::TakeString(char c) {
  Put(c);
  if (state_ == State::Escape) {
    state_ = State::Text;
  } else if (state_ == State::StringEscape) {
    state_ = State::String;
  } else if (c == '\\') {
    state_ = State::StringEscape;
  } else if (c == quote_ || c == '\n') {
    state_ = State::Text;
  }
}

bool CssScanner::UrlValueCloses(char c) {
  if (linkEscape_) {
    linkEscape_ = false;
  } else if (c == '\\') {
    linkEscape_ = true;
  } else if (linkInQuote_) {
    linkInQuote_ = c != linkQuote_;
  } else if (IsQuote(c)) {
    linkInQuote_ = true;
    linkQuote_ = c;
  } else {
    return c == ')';
  }
  return false;
}

void CssScanner::TakeSkippedUrl(char c) {
  Put(c);
  if (UrlValueCloses(c)) state_ = State::Text;
}

bool CssScanner::WordIs(const char* word) const {
  const std::size_t length = std::strlen(word);
  return wordLength_ == length && std::memcmp(word_, word, length) == 0;
}

void CssScanner::TakeText(char c) {
  if (IsWordChar(c)) {
    if (wordLength_ < sizeof word_ - 1) word_[wordLength_] = ToLowerAscii(c);
    if (wordLength_ < sizeof word_) ++wordLength_;
    Put(c);
    return;
  }
  const bool urlWord = WordIs("url");
  const bool importWord = WordIs("@import");
  const bool imageSetWord = WordIs("image-set") || WordIs("-webkit-image-set");
  wordLength_ = 0;
  Put(c);
  if (c == '(' && urlWord) {
    StartLink(true, 0);
  } else if (c == '(' && (imageSetWord || imageSetDepth_ > 0)) {
    ++imageSetDepth_;
  } else if (c == ')' && imageSetDepth_ > 0) {
    --imageSetDepth_;
  } else if (IsQuote(c) && (importWord || imageSetDepth_ == 1)) {
    // The images of an image-set may be plain strings.
    StartLink(false, c);
  } else if (IsCssBlank(c) && importWord) {
    state_ = State::AfterImport;
  } else if (IsQuote(c)) {
    quote_ = c;
    state_ = State::String;
  } else if (c == '\\') {
    state_ = State::Escape;
  } else if (c == '/') {
    state_ = State::Slash;
  } else if (c == ';' || c == '}') {
    imageSetDepth_ = 0;
  }
}

void CssScanner::StartLink(bool isUrl, char quote) {
  linkIsUrl_ = isUrl;
  linkQuote_ = quote;
  linkInQuote_ = false;
  linkEscape_ = false;
  linkLength_ = 0;
  link_[0] = '\0';
  state_ = State::LinkValue;
}

void CssScanner::TakeLinkValue(char c) {
  if (linkIsUrl_) {
    if (UrlValueCloses(c)) {
      LinkEnded(c);
      return;
    }
  } else if (linkEscape_) {
    linkEscape_ = false;
  } else if (c == '\\') {
    linkEscape_ = true;
  } else if (c == linkQuote_) {
    LinkEnded(c);
    return;
  } else if (c == '\n') {
    // An unclosed string ends at the line's end, as a browser reads it.
    Put(link_, linkLength_);
    Put(c);
    state_ = State::Text;
    return;
  }
  if (linkLength_ + 1 < sizeof link_) {
    link_[linkLength_++] = c;
    link_[linkLength_] = '\0';
    return;
  }
  // Too long to be an address worth fetching: passed on as it stands.
  Put(link_, linkLength_);
  Put(c);
  if (linkIsUrl_) {
    state_ = State::SkipUrl;
  } else {
    quote_ = linkQuote_;
    state_ = linkEscape_ ? State::StringEscape : State::String;
    linkEscape_ = false;
  }
}

void CssScanner::LinkEnded(char closer) {
  closer_ = closer;
  afterLength_ = 0;
  state_ = State::AfterLink;
}

void CssScanner::TakeAfterLink(char c) {
  if (c == kCssOldRefOpen[afterLength_]) {
    after_[afterLength_++] = c;
    if (afterLength_ == kOldRefOpenLength) {
      oldRefLength_ = 0;
      oldRef_[0] = '\0';
      oldRefStar_ = false;
      state_ = State::OldRef;
    }
    return;
  }
  DecideLink(false);
  Replay(after_, afterLength_, c);
}

void CssScanner::TakeOldRef(char c) {
  if (oldRefStar_) {
    oldRefStar_ = false;
    if (c == '/') {
      DecideLink(true);
      return;
    }
    if (!KeepOldRefChar('*')) {
      Take('*');
      Take(c);
      return;
    }
  }
  if (c == '*') {
    oldRefStar_ = true;
  } else if (!KeepOldRefChar(c)) {
    Take(c);
  }
}

bool CssScanner::KeepOldRefChar(char c) {
  if (c != '\0' && oldRefLength_ + 1 < sizeof oldRef_) {
    oldRef_[oldRefLength_++] = c;
    oldRef_[oldRefLength_] = '\0';
    return true;
  }
  // No original of ours is this long or holds a zero byte: an ordinary
  // comment after all.
  DecideLink(false);
  Put(kCssOldRefOpen);
  Put(oldRef_, oldRefLength_);
  state_ = State::Comment;
  return false;
}

void CssScanner::DecideLink(bool restored) {
  state_ = State::Text;
  wordLength_ = 0;
  char written[kUrlSize];
  char quote = linkQuote_;
  bool readable = true;
  if (linkIsUrl_) {
    readable = UnquotedUrlValue(link_, written, sizeof written, quote);
  } else {
    readable = std::memchr(link_, '\\', linkLength_) == nullptr;
    CopyBounded(written, link_);
  }
  // A zero byte would cut the link short.
  if (std::strlen(link_) != linkLength_) readable = false;
  const char* link = restored ? oldRef_ : written;
  char value[kUrlSize] = "";
  CssLinkChange change = CssLinkChange::Keep;
  if ((readable || restored) && link[0] != '\0') change = links_.Rewrite(link, value, sizeof value);
  // The original must fit in its comment, the new value in its quotes.
  if (change == CssLinkChange::ToLocal && !restored && std::strstr(link, kCssOldRefClose) != nullptr) {
    change = CssLinkChange::Keep;
  }
  // A backslash in a new value would escape what follows it.
  if (std::strchr(value, '\\') != nullptr) change = CssLinkChange::Keep;
  if (change != CssLinkChange::Keep) {
    if (!linkIsUrl_) {
      if (std::strchr(value, quote) != nullptr || std::strchr(value, '\n') != nullptr)
        change = CssLinkChange::Keep;
    } else if (quote == 0 && NeedsQuotes(value)) {
      quote = avoidQuote_ == '"' ? '\'' : '"';
      if (std::strchr(value, quote) != nullptr) change = CssLinkChange::Keep;
    } else if (quote != 0 && std::strchr(value, quote) != nullptr) {
      change = CssLinkChange::Keep;
    }
  }
  if (change == CssLinkChange::Keep) {
    Put(link_, linkLength_);
  } else if (linkIsUrl_ && quote != 0) {
    Put(quote);
    Put(value);
    Put(quote);
  } else {
    Put(value);
  }
  Put(closer_);
  if (change == CssLinkChange::ToLocal || restored) {
    Put(kCssOldRefOpen);
    Put(link);
    Put(kCssOldRefClose);
  }
}

void CssScanner::Replay(const char* held, std::size_t length, char c) {
  char copy[sizeof after_];
  std::memcpy(copy, held, length);
  for (std::size_t i = 0; i < length; ++i) Take(copy[i]);
  Take(c);
}

void CssScanner::Finish() {
  switch (state_) {
    case State::LinkValue:
      Put(link_, linkLength_);
      break;
    case State::AfterLink:
      DecideLink(false);
      Put(after_, afterLength_);
      break;
    case State::OldRef:
      // A comment left open at the end: the link and all after it unchanged.
      Put(link_, linkLength_);
      Put(closer_);
      Put(kCssOldRefOpen);
      Put(oldRef_, oldRefLength_);
      if (oldRefStar_) Put('*');
      break;
    default:
      break;
  }
  state_ = State::Text;
  wordLength_ = 0;
  imageSetDepth_ = 0;
  Flush();
}

void CssScanner::Put(char c) {
  if (buffered_ == sizeof buffer_) Flush();
  buffer_[buffered_++] = c;
}

void CssScanner::Put(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) Put(text[i]);
}

void CssScanner::Put(const char* text) { Put(text, std::strlen(text)); }

void CssScanner::Flush() {
  if (buffered_ > 0) output_.Write(buffer_, buffered_);
  buffered_ = 0;
}

}  // namespace qvl
