// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/download_scan.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/checked_alloc.h"
#include "pages/local_reference.h"
#include "pages/stored_page_file.h"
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

// The whole of a file, if it is exactly size bytes long.
bool FileHolds(const char* path, const char* data, std::size_t size) {
  FilePtr file(std::fopen(path, "rb"));
  if (!file) return false;
  std::unique_ptr<char[]> buffer = CheckedAlloc(65536);
  std::size_t at = 0;
  for (;;) {
    const std::size_t n = std::fread(buffer.get(), 1, 65536, file.get());
    if (n == 0) break;
    if (at + n > size || std::memcmp(buffer.get(), data + at, n) != 0) return false;
    at += n;
  }
  return at == size && std::ferror(file.get()) == 0;
}

// The working storage a walk writes through and starts its links from.
struct WalkStorage {
  WalkStorage(const PageContext& context, PageOutput& sink) : base(CheckedAlloc(kPageBaseSize)) {
    walkContext = context;
    walkContext.base = base.get();
    walkContext.output = &sink;
    if (context.project != nullptr) {
      RelativeLocalDirectory(pageDirectory, context.project->StorageMode, context.location.url);
      walkContext.pageDirectory = pageDirectory;
    }
  }
  std::unique_ptr<char[]> base;
  char pageDirectory[kRelativeDirectorySize];
  PageContext walkContext;
};

struct MemoryFree {
  void operator()(char* p) const { std::free(p); }
};

// Walks into memory; writes the output file only when the scanned page
// differs from the stored one.
bool WalkUnlessUnchanged(std::FILE* input, const PageContext& context, DownloadWalk walk, bool& complete,
                         int& writeError) {
  char* memory = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&memory, &size);
  if (stream == nullptr) return false;
  {
    FileOutput sink(stream);
    WalkStorage storage(context, sink);
    complete = walk(input, storage.walkContext);
    if (sink.Failed()) complete = false;
  }
  std::fclose(stream);
  std::unique_ptr<char, MemoryFree> owned(memory);
  if (!complete || FileHolds(context.unchangedPath, memory, size)) return true;
  StoredPageFile output(context.outputPath);
  if (!output.IsOpen()) {
    writeError = output.Error();
    return true;
  }
  output.Write(memory, size);
  complete = output.Finish();
  writeError = output.Error();
  return true;
}

// The download as a stream: its file, or the bytes held in memory (only
// read, though the call wants a writable buffer).
FilePtr OpenInput(const PageContext& context) {
  if (context.inputData == nullptr) return FilePtr(std::fopen(context.inputPath, "rb"));
  const std::string& data = *context.inputData;
  return FilePtr(fmemopen(const_cast<char*>(data.data()), data.size(), "rb"));
}

}  // namespace

bool ScanCancelled(const PageContext& context) {
  return context.cancel != nullptr && context.cancel->IsSet();
}

// A walk whose output goes nowhere: the links it meets are all it gives.
class DiscardedOutput final : public PageOutput {
 public:
  void Write(const char*, std::size_t) override {}
};

struct DownloadSteps::Files {
  FilePtr input;
  std::unique_ptr<StoredPageFile> output;  // null when only a changed copy is written
  DateStamp date;
  bool hasDate = false;
  bool outputFailed = false;
};

DownloadSteps::DownloadSteps(const PageContext& context, DownloadWalk walk)
    : context_(context), walk_(walk) {}

DownloadSteps::~DownloadSteps() = default;

bool DownloadSteps::Open() {
  if (context_.title != nullptr && context_.titleCapacity > 0) context_.title[0] = '\0';
  files_ = std::make_unique<Files>();
  files_->input = OpenInput(context_);
  if (!files_->input) {
    error_ = errno;
    return false;
  }
  files_->hasDate = context_.inputData == nullptr && GetFileDate(context_.inputPath, &files_->date);
  if (context_.unchangedPath == nullptr) {
    files_->output = std::make_unique<StoredPageFile>(context_.outputPath);
    if (!files_->output->IsOpen()) {
      error_ = files_->output->Error();
      files_->outputFailed = true;
    }
  }
  return true;
}

bool DownloadSteps::Walkable() const { return files_ && files_->input && !files_->outputFailed; }

DownloadScan DownloadSteps::Result() const { return DownloadScan{files_ && files_->input, error_}; }

void DownloadSteps::ReadLinks(LinkRegistry* registry) {
  if (!Walkable()) return;
  PageContext reading = context_;
  reading.registry = registry;
  reading.title = nullptr;
  reading.titleCapacity = 0;
  reading.emails = nullptr;
  reading.linksOnly = true;
  memo_.StartNoting();
  reading.memo = &memo_;
  DiscardedOutput nowhere;
  WalkStorage storage(reading, nowhere);
  static_cast<void>(walk_(files_->input.get(), storage.walkContext));  // a cancel is seen again by Write
  std::rewind(files_->input.get());
}

void DownloadSteps::Write(LinkRegistry* registry) {
  if (!Walkable()) return;
  PageContext writing = context_;
  writing.registry = registry;
  memo_.StartReplaying();
  writing.memo = &memo_;
  std::FILE* input = files_->input.get();
  bool complete = true;
  // Why the copy could not be written, kept from the moment it failed:
  // closing the file and removing what was cut may say other things.
  int writeError = 0;
  if (!files_->output) {
    if (!WalkUnlessUnchanged(input, writing, walk_, complete, writeError)) return;
    if (!FileExists(writing.outputPath)) {
      error_ = writeError;
      return;
    }
  } else {
    StoredPageFile& output = *files_->output;
    WalkStorage storage(writing, output);
    complete = walk_(input, storage.walkContext);
    // A copy cut short by a full disk is no copy at all.
    if (!output.Finish()) {
      complete = false;
      writeError = output.Error();
    }
  }
  // Set after the file is closed, so that no late write moves the date.
  // Without the input's date the copy only looks newer than it is, so the
  // next update may keep it a little longer: not worth losing the copy.
  if (files_->hasDate) static_cast<void>(SetFileDate(writing.outputPath, files_->date));
  if (!complete) std::remove(writing.outputPath);
  error_ = writeError;
}

DownloadScan ScanDownload(const PageContext& context, DownloadWalk walk) {
  DownloadSteps steps(context, walk);
  if (steps.Open()) steps.Write(context.registry);
  return steps.Result();
}

}  // namespace qvl
