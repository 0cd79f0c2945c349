#include "pages/html_scanner.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/ascii.h"
#include "common/checked_alloc.h"
#include "pages/link_rewriter.h"
#include "pages/trim_text.h"
#include "platform/file_dates.h"

namespace qvl {

namespace {

// Longest run of text or tag text held before it is passed on in pieces.
constexpr std::size_t kRunChars = 4096;
// Bytes read between two looks at the front end and the cancel flag.
constexpr std::size_t kCheckInterval = 4096;
constexpr std::size_t kReadBlockSize = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file), block_(CheckedAlloc(kReadBlockSize)) {}

  bool Next(char& c) {
    if (next_ == end_) {
      end_ = std::fread(block_.get(), 1, kReadBlockSize, file_);
      next_ = 0;
      if (end_ == 0) return false;
    }
    c = block_[next_++];
    return true;
  }

 private:
  std::FILE* file_;
  std::unique_ptr<char[]> block_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

class FileOutput final : public PageOutput {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  void Write(const char* data, std::size_t length) override {
    if (length > 0 && std::fwrite(data, 1, length, file_) != length) failed_ = true;
  }
  // True when any byte could not be written, the final flush included.
  bool Failed() { return failed_ || std::fflush(file_) != 0 || std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

// The text/tag state machine of one page.
class PageWalk {
 public:
  explicit PageWalk(PageContext& context)
      : context_(context), text_(CheckedAlloc(kRunChars + 1)), tag_(CheckedAlloc(kRunChars + 1)) {}

  void Take(char c) {
    if (inTag_) {
      TakeTagByte(c);
    } else {
      TakeTextByte(c);
    }
  }

  // Whatever is pending goes out unchanged.
  void Finish() {
    if (inTag_) {
      PassOn(tag_.get(), tagLength_);
    } else {
      PassOn(text_.get(), textLength_);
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

  void TakeTextByte(char c) {
    if (c == '<') {
      if (titlePending_) TakeTitle();
      PassOn(text_.get(), textLength_);
      Write("<", 1);
      textLength_ = tagLength_ = 0;
      inTag_ = true;
      return;
    }
    text_[textLength_++] = c;
    if (textLength_ > kRunChars) {
      PassOn(text_.get(), textLength_);
      textLength_ = 0;
    }
  }

  void TakeTagByte(char c) {
    if (c == '>') {
      FinishTag();
      return;
    }
    if (c == '<') {
      PassOn(tag_.get(), tagLength_);
      Write("<", 1);
      tagLength_ = 0;
      return;
    }
    tag_[tagLength_++] = c;
    if (tagLength_ > kRunChars) {
      PassOn(tag_.get(), tagLength_);
      tagLength_ = 0;
    } else if (tagLength_ == 3 && std::memcmp(tag_.get(), "!--", 3) == 0) {
      // A comment's contents are scanned as text; the opener is not offered.
      Write(tag_.get(), 3);
      tagLength_ = 0;
      inTag_ = false;
    }
  }

  void FinishTag() {
    char* tag = tag_.get();
    tag[tagLength_] = '\0';
    if (tagLength_ == 5 && CompareNoCaseN(tag, "TITLE", 5) == 0) titlePending_ = true;
    // A zero byte would hide the rest of the tag from the rewriter.
    if (std::memchr(tag, '\0', tagLength_) != nullptr) {
      Write(tag, tagLength_);
    } else {
      HandleTag(tag, context_);
    }
    Offer(tag, tagLength_);
    Write(">", 1);
    inTag_ = false;
    textLength_ = 0;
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
  bool titlePending_ = false;
};

bool Cancelled(const PageContext& context) {
  if (context.events != nullptr) context.events->LetOneThrough();
  return context.cancel != nullptr && context.cancel->IsSet();
}

// Walks the whole input; false when the crawl was cancelled on the way.
bool WalkPage(std::FILE* input, PageContext& walkContext) {
  ByteReader reader(input);
  PageWalk walk(walkContext);
  std::size_t sinceCheck = 0;
  bool cancelled = false;
  char c = 0;
  while (reader.Next(c)) {
    walk.Take(c);
    if (++sinceCheck == kCheckInterval) {
      sinceCheck = 0;
      if (Cancelled(walkContext)) {
        cancelled = true;
        break;
      }
    }
  }
  walk.Finish();
  return !cancelled;
}

}  // namespace

bool ScanPage(const PageContext& context) {
  if (context.title != nullptr && context.titleCapacity > 0) context.title[0] = '\0';
  FilePtr input(std::fopen(context.inputPath, "rb"));
  if (!input) return false;
  LocalDateTime date;
  const bool hasDate = GetFileDate(context.inputPath, &date);

  bool complete = true;
  {
    FilePtr output(std::fopen(context.outputPath, "wb"));
    if (!output) return true;
    FileOutput sink(output.get());
    std::unique_ptr<char[]> base = CheckedAlloc(kPageBaseSize);
    PageContext walkContext = context;
    walkContext.base = base.get();
    walkContext.output = &sink;
    complete = WalkPage(input.get(), walkContext);
    // A copy cut short by a full disk is no copy at all.
    if (sink.Failed()) complete = false;
  }
  // Set after the file is closed, so that no late write moves the date.
  // Without the input's date the copy only looks newer than it is, so the
  // next update may keep it a little longer: not worth losing the copy.
  if (hasDate) static_cast<void>(SetFileDate(context.outputPath, date));
  if (!complete) std::remove(context.outputPath);
  return true;
}

}  // namespace qvl
