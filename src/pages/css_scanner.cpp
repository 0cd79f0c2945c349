// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/css_scanner.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/bounded.h"

namespace qvl {

namespace {

// Must match the length of kCssOldRefOpen, since TakeAfterLink stops comparing at this count.
constexpr std::size_t kOldRefOpenLength = 9;  // "/*OLDREF:"

constexpr bool IsCssBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
constexpr bool IsQuote(char c) { return c == '"' || c == '\''; }
// "@" counts so that "@import" is one word. Bytes from 0x80 up are parts of UTF-8 characters, so a
// name that merely ends in "url" after such a character does not match.
constexpr bool IsWordChar(char c) {
  return IsAlphaChar(c) || IsDigitChar(c) || c == '-' || c == '_' || c == '@' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The characters an unquoted url( ) value cannot hold.
bool NeedsQuotes(const char* value) { return std::strpbrk(value, " \t\n\r\f\"'()\\") != nullptr; }

// The value of a url( ) as written: blanks around it and its quotes
// removed. False when it holds an escape, which is left as it stands.
bool UnquotedUrlValue(const std::string& raw, std::string& out, char& quote) {
  std::size_t start = 0;
  while (start < raw.size() && IsCssBlank(raw[start])) ++start;
  std::size_t end = raw.size();
  while (end > start && IsCssBlank(raw[end - 1])) --end;
  quote = 0;
  if (end > start && IsQuote(raw[start])) {
    quote = raw[start];
    ++start;
    if (end > start && raw[end - 1] == quote) --end;
  }
  out.assign(raw, start, end - start);
  return out.find('\\') == std::string::npos;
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

// Advances the escape and quote flags, so it must see each character of the value exactly once. In
// url("a)b") the first ")" is inside quotes and the second one closes.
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
  link_.clear();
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
    Put(link_.data(), link_.size());
    Put(c);
    state_ = State::Text;
    return;
  }
  if (link_.size() < kMaxCssLinkChars) {
    link_ += c;
    return;
  }
  // Too long to be an address worth fetching: passed on as it stands.
  Put(link_.data(), link_.size());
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
      oldRef_.clear();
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
    // The star held back was not the end of the comment, so it belongs to the address.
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
  if (c != '\0' && oldRef_.size() < kMaxCssLinkChars) {
    oldRef_ += c;
    return true;
  }
  // No original of ours is this long or holds a zero byte: an ordinary
  // comment after all.
  DecideLink(false);
  Put(kCssOldRefOpen);
  Put(oldRef_.data(), oldRef_.size());
  state_ = State::Comment;
  return false;
}

void CssScanner::DecideLink(bool restored) {
  state_ = State::Text;
  wordLength_ = 0;
  std::string written;
  char quote = linkQuote_;
  bool readable = true;
  if (linkIsUrl_) {
    readable = UnquotedUrlValue(link_, written, quote);
  } else {
    readable = link_.find('\\') == std::string::npos;
    written = link_;
  }
  // A zero byte would cut the link short.
  if (link_.find('\0') != std::string::npos) readable = false;
  const char* link = restored ? oldRef_.c_str() : written.c_str();
  std::string value;
  CssLinkChange change = CssLinkChange::Keep;
  if ((readable || restored) && link[0] != '\0') change = links_.Rewrite(link, value);
  // The original must fit in its comment, the new value in its quotes.
  if (change == CssLinkChange::ToLocal && !restored && std::strstr(link, kCssOldRefClose) != nullptr) {
    change = CssLinkChange::Keep;
  }
  // A backslash in a new value would escape what follows it.
  if (value.find('\\') != std::string::npos) change = CssLinkChange::Keep;
  if (change != CssLinkChange::Keep) {
    if (!linkIsUrl_) {
      if (value.find(quote) != std::string::npos || value.find('\n') != std::string::npos)
        change = CssLinkChange::Keep;
    } else if (quote == 0 && NeedsQuotes(value.c_str())) {
      quote = avoidQuote_ == '"' ? '\'' : '"';
      if (value.find(quote) != std::string::npos) change = CssLinkChange::Keep;
    } else if (quote != 0 && value.find(quote) != std::string::npos) {
      change = CssLinkChange::Keep;
    }
  }
  if (change == CssLinkChange::Keep) {
    Put(link_.data(), link_.size());
  } else if (linkIsUrl_ && quote != 0) {
    Put(quote);
    Put(value.data(), value.size());
    Put(quote);
  } else {
    Put(value.data(), value.size());
  }
  Put(closer_);
  if (change == CssLinkChange::ToLocal || restored) {
    Put(kCssOldRefOpen);
    Put(link);
    Put(kCssOldRefClose);
  }
}

void CssScanner::Replay(const char* held, std::size_t length, char c) {
  // held points into after_, which Take may overwrite.
  char copy[sizeof after_];
  std::memcpy(copy, held, length);
  for (std::size_t i = 0; i < length; ++i) Take(copy[i]);
  Take(c);
}

void CssScanner::Finish() {
  switch (state_) {
    case State::LinkValue:
      Put(link_.data(), link_.size());
      break;
    case State::AfterLink:
      DecideLink(false);
      Put(after_, afterLength_);
      break;
    case State::OldRef:
      // A comment left open at the end: the link and all after it unchanged.
      Put(link_.data(), link_.size());
      Put(closer_);
      Put(kCssOldRefOpen);
      Put(oldRef_.data(), oldRef_.size());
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
