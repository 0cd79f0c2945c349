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

DownloadScan ScanDownload(const PageContext& context, DownloadWalk walk) {
  if (context.title != nullptr && context.titleCapacity > 0) context.title[0] = '\0';
  FilePtr input = OpenInput(context);
  if (!input) return DownloadScan{false, errno};
  DateStamp date;
  const bool hasDate = context.inputData == nullptr && GetFileDate(context.inputPath, &date);

  bool complete = true;
  // Why the copy could not be written, kept from the moment it failed:
  // closing the file and removing what was cut may say other things.
  int writeError = 0;
  if (context.unchangedPath != nullptr) {
    if (!WalkUnlessUnchanged(input.get(), context, walk, complete, writeError)) return DownloadScan{true};
    if (!FileExists(context.outputPath)) return DownloadScan{true, writeError};
  } else {
    StoredPageFile output(context.outputPath);
    if (!output.IsOpen()) return DownloadScan{true, output.Error()};
    WalkStorage storage(context, output);
    complete = walk(input.get(), storage.walkContext);
    // A copy cut short by a full disk is no copy at all.
    if (!output.Finish()) {
      complete = false;
      writeError = output.Error();
    }
  }
  // Set after the file is closed, so that no late write moves the date.
  // Without the input's date the copy only looks newer than it is, so the
  // next update may keep it a little longer: not worth losing the copy.
  if (hasDate) static_cast<void>(SetFileDate(context.outputPath, date));
  if (!complete) std::remove(context.outputPath);
  return DownloadScan{true, writeError};
}

}  // namespace qvl
