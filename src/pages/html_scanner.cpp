// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/html_scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/ascii.h"
#include "common/checked_alloc.h"
#include "pages/download_scan.h"
#include "pages/extra_links.h"
#include "pages/link_rewriter.h"
#include "pages/raw_text.h"
#include "pages/srcdoc.h"
#include "pages/stylesheet_links.h"
#include "pages/tag_attributes.h"
#include "pages/trim_text.h"
#include "platform/file_dates.h"

namespace qvl {

namespace {

// Longest run of text or tag text held before it is passed on in pieces.
constexpr std::size_t kRunChars = 4096;
// Bytes read between two looks at the cancel flag.
constexpr std::size_t kCheckInterval = 4096;
// The input is read in pieces of this size: larger ones save no time and
// keep more memory on every thread that scans.
constexpr std::size_t kReadBlockSize = 16 * 1024;
// How much of a tag too long to rewrite the log shows.
constexpr std::size_t kLongTagShown = 200;

class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file), block_(CheckedAlloc(kReadBlockSize)) {}

  // The next bytes read, at most limit of them; false at the end.
  bool NextRun(const char*& data, std::size_t& length, std::size_t limit) {
    if (next_ == end_) {
      end_ = std::fread(block_.get(), 1, kReadBlockSize, file_);
      next_ = 0;
      if (end_ == 0) return false;
    }
    data = block_.get() + next_;
    length = std::min(limit, end_ - next_);
    next_ += length;
    return true;
  }

 private:
  std::FILE* file_;
  std::unique_ptr<char[]> block_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

// The text/tag state machine of one page.
class PageWalk {
 public:
  explicit PageWalk(PageContext& context)
      : context_(context),
        text_(CheckedAlloc(kRunChars + 1)),
        tag_(CheckedAlloc(kRunChars + 1)),
        cssLinks_(context),
        css_(cssLinks_, *context.output) {}

  void Take(char c) {
    if (raw_ != RawText::None) {
      TakeRawByte(c);
    } else if (inTag_) {
      TakeTagByte(c);
    } else {
      TakeTextByte(c);
    }
  }

  // The same as taking each byte in turn; a run of text up to the next "<"
  // is taken whole.
  void TakeRun(const char* data, std::size_t length) {
    const char* end = data + length;
    while (data < end) {
      if (raw_ != RawText::None || inTag_) {
        Take(*data++);
        continue;
      }
      const auto* open =
          static_cast<const char*>(std::memchr(data, '<', static_cast<std::size_t>(end - data)));
      const char* textEnd = open != nullptr ? open : end;
      TakeText(data, static_cast<std::size_t>(textEnd - data));
      data = textEnd;
      if (open != nullptr) TakeTextByte(*data++);
    }
  }

  // Whatever is pending goes out unchanged.
  void Finish() {
    if (raw_ != RawText::None) {
      PassOnText(text_.get(), textLength_);
      if (inStyle_) css_.Finish();
    } else if (inTag_) {
      PassOn(tag_.get(), tagLength_);
    } else {
      PassOnText(text_.get(), textLength_);
      if (inStyle_) css_.Finish();
    }
  }

 private:
  void Write(const char* data, std::size_t length) { context_.output->Write(data, length); }

  void Offer(const char* data, std::size_t length) {
    if (context_.emails != nullptr && length > 0) CollectEmails(*context_.emails, data, length);
  }

  void PassOn(const char* data, std::size_t length) {
    Write(data, length);
    Offer(data, length);
  }

  // The text of a STYLE element is a stylesheet, with links of its own.
  void PassOnText(const char* data, std::size_t length) {
    if (!inStyle_) {
      PassOn(data, length);
      return;
    }
    css_.Feed(data, length);
    Offer(data, length);
  }

  // Bytes of text without a "<", passed on in the same runs as byte by byte.
  void TakeText(const char* data, std::size_t length) {
    while (length > 0) {
      const std::size_t take = std::min(length, kRunChars + 1 - textLength_);
      std::memcpy(text_.get() + textLength_, data, take);
      textLength_ += take;
      data += take;
      length -= take;
      if (textLength_ > kRunChars) {
        PassOnText(text_.get(), textLength_);
        textLength_ = 0;
      }
    }
  }

  void TakeTextByte(char c) {
    if (c == '<') {
      if (titlePending_) TakeTitle();
      PassOnText(text_.get(), textLength_);
      if (inStyle_) css_.Finish();
      Write("<", 1);
      textLength_ = 0;
      StartTag();
      longTagNoted_ = false;
      inTag_ = true;
      return;
    }
    text_[textLength_++] = c;
    if (textLength_ > kRunChars) {
      PassOnText(text_.get(), textLength_);
      textLength_ = 0;
    }
  }

  // Script, style and the like: their content is passed on as it came (a
  // style sheet through the CSS scanner) until their own end tag, which is
  // then read again as a tag.
  void TakeRawByte(char c) {
    text_[textLength_++] = c;
    if (rawEnd_.Take(c)) {
      EndRawText();
      return;
    }
    if (textLength_ <= kRunChars) return;
    // What may start the end tag stays for the next run.
    const std::size_t held = rawEnd_.MatchedLength();
    PassOnText(text_.get(), textLength_ - held);
    std::memmove(text_.get(), text_.get() + textLength_ - held, held);
    textLength_ = held;
  }

  void EndRawText() {
    const std::size_t endTag = raw_ == RawText::Comment ? 0 : rawEnd_.MatchedLength();
    PassOnText(text_.get(), textLength_ - endTag);
    if (inStyle_) css_.Finish();
    inStyle_ = false;
    raw_ = RawText::None;
    char tail[32];
    std::memcpy(tail, text_.get() + textLength_ - endTag, endTag);
    textLength_ = 0;
    for (std::size_t i = 0; i < endTag; ++i) Take(tail[i]);
  }

  void BeginRawText(RawText kind, const char* tag, std::size_t length) {
    raw_ = kind;
    rawEnd_.Begin(kind, tag, length);
    textLength_ = 0;
  }

  void StartTag() {
    tagLength_ = 0;
    tagState_ = TagTextState{};
  }

  void TakeTagByte(char c) {
    // A ">" or "<" inside a quoted value belongs to the value.
    const bool quoted = tagState_.InQuotedValue();
    if (!quoted && c == '>') {
      FinishTag();
      return;
    }
    if (!quoted && c == '<') {
      PassOn(tag_.get(), tagLength_);
      Write("<", 1);
      StartTag();
      longTagNoted_ = false;
      return;
    }
    tagState_.Take(c);
    tag_[tagLength_++] = c;
    if (tagLength_ > kRunChars) {
      if (!longTagNoted_) {
        NoteLongTag();
        // What the tag opens is read from its name, in this first piece.
        longTagRaw_ = RawTextOpenedBy(tag_.get(), tagLength_, longTagStyle_);
        longTagHead_.assign(tag_.get(), std::min(tagLength_, kTagNameSize));
      }
      longTagNoted_ = true;
      PassOn(tag_.get(), tagLength_);
      // The rest of the tag goes out as it came too, its quotes read on: a
      // "<" or ">" inside a value stays in it, as a browser reads it, so
      // nothing in the value is ever taken for a tag of its own.
      tagLength_ = 0;
    } else if (!longTagNoted_ && tagLength_ == 3 && std::memcmp(tag_.get(), "!--", 3) == 0) {
      // A comment's contents are left as they are; the opener is not offered.
      Write(tag_.get(), 3);
      tagLength_ = 0;
      inTag_ = false;
      BeginRawText(RawText::Comment, "", 0);
    }
  }

  // A tag too long to be read whole goes out as it came, links and all: a
  // link it holds keeps pointing where the page had it, and the log says so.
  void NoteLongTag() {
    if (context_.registry == nullptr) return;
    const std::string text(tag_.get(), tagLength_);
    char name[kTagNameSize];
    std::size_t nameEnd = 0;
    if (!ReadTagName(name, sizeof name, text.c_str(), nameEnd, kTagSingles, kTagNameBlanks)) return;
    // Its link may lie beyond what is held: a tag that takes one counts.
    char link[kAttributeValueSize];
    const char* attribute = nullptr;
    const bool linkTag =
        ClassifyLinkTag(link, attribute, nullptr, name, text.c_str() + nameEnd) != LinkKind::None;
    if (!linkTag && !MentionsExtraLink(text.c_str() + nameEnd)) return;
    context_.registry->NoteLinkLeftAsItIs(text.substr(0, kLongTagShown).c_str());
  }

  // The last piece of a tag too long to rewrite: it goes out as it came.
  void FinishLongTag() {
    PassOn(tag_.get(), tagLength_);
    Write(">", 1);
    inTag_ = false;
    textLength_ = 0;
    inStyle_ = longTagStyle_;
    if (longTagRaw_ != RawText::None) BeginRawText(longTagRaw_, longTagHead_.data(), longTagHead_.size());
  }

  void FinishTag() {
    if (longTagNoted_) {
      FinishLongTag();
      return;
    }
    char* tag = tag_.get();
    tag[tagLength_] = '\0';
    if (tagLength_ == 5 && CompareNoCaseN(tag, "TITLE", 5) == 0) titlePending_ = true;
    bool style = false;
    const RawText raw = RawTextOpenedBy(tag, tagLength_, style);
    // A zero byte would hide the rest of the tag from the rewriter.
    if (std::memchr(tag, '\0', tagLength_) != nullptr) {
      Write(tag, tagLength_);
    } else if (!HandleSrcdocTag(tag, context_)) {
      HandleTag(tag, context_);
    }
    Offer(tag, tagLength_);
    Write(">", 1);
    inTag_ = false;
    textLength_ = 0;
    inStyle_ = style;
    if (raw != RawText::None) BeginRawText(raw, tag, tagLength_);
  }

  void TakeTitle() {
    titlePending_ = false;
    if (context_.title == nullptr || context_.titleCapacity < 2) return;
    std::size_t length = textLength_;
    if (length > context_.titleCapacity - 2) length = context_.titleCapacity - 2;
    std::memcpy(context_.title, text_.get(), length);
    context_.title[length] = '\0';
    TrimText(context_.title, TrimMode::Both);
  }

  PageContext& context_;
  std::unique_ptr<char[]> text_;
  std::unique_ptr<char[]> tag_;
  std::size_t textLength_ = 0;
  std::size_t tagLength_ = 0;
  bool inTag_ = false;
  bool longTagNoted_ = false;  // the tag under way was too long and said so
  // What the long tag under way opens (script, style and the like).
  RawText longTagRaw_ = RawText::None;
  bool longTagStyle_ = false;
  std::string longTagHead_;  // its first bytes, which hold its name
  bool titlePending_ = false;
  TagTextState tagState_;
  bool inStyle_ = false;  // the text since the last tag belongs to a STYLE element
  RawText raw_ = RawText::None;
  RawTextEnd rawEnd_;
  PageCssLinks cssLinks_;
  CssScanner css_;
};

}  // namespace

bool WalkPage(std::FILE* input, PageContext& walkContext) {
  ByteReader reader(input);
  PageWalk walk(walkContext);
  std::size_t sinceCheck = 0;
  bool cancelled = false;
  const char* data = nullptr;
  std::size_t length = 0;
  while (reader.NextRun(data, length, kCheckInterval - sinceCheck)) {
    walk.TakeRun(data, length);
    sinceCheck += length;
    if (sinceCheck == kCheckInterval) {
      sinceCheck = 0;
      if (ScanCancelled(walkContext)) {
        cancelled = true;
        break;
      }
    }
  }
  walk.Finish();
  return !cancelled;
}

DownloadScan ScanPage(const PageContext& context) { return ScanDownload(context, WalkPage); }

void ScanMarkup(const char* data, std::size_t length, PageContext& context) {
  PageWalk walk(context);
  walk.TakeRun(data, length);
  walk.Finish();
}

}  // namespace qvl
