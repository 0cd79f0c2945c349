#include "pages/download_scan.h"

#include <memory>

#include "common/checked_alloc.h"
#include "platform/file_dates.h"

namespace qvl {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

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

}  // namespace

bool ScanCancelled(const PageContext& context) {
  return context.cancel != nullptr && context.cancel->IsSet();
}

bool ScanDownload(const PageContext& context, DownloadWalk walk) {
  if (context.title != nullptr && context.titleCapacity > 0) context.title[0] = '\0';
  FilePtr input(std::fopen(context.inputPath, "rb"));
  if (!input) return false;
  DateStamp date;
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
    complete = walk(input.get(), walkContext);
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
