// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local file that receives a body, and the buffer in front of it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/byte_sink.h"

namespace qvl {

// Closes its descriptor when it goes.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  // Created if missing, truncated, readable and writable.
  [[nodiscard]] bool OpenForWriting(const char* path);
  // An existing file, its first keep bytes kept and the rest cut off,
  // written on from there; false when it holds fewer.
  [[nodiscard]] bool OpenToContinue(const char* path, std::int64_t keep);
  // Writes all bytes or returns how many made it; error_ holds the reason.
  long Write(const char* data, long length);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The errno of the failed open or of the last failed write.
  int LastError() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Body bytes on their way to the local file, written in large pieces. A
// sink given a memory limit keeps a body up to that size in memory instead
// and makes the file only when the body grows past it: most pages are read
// straight from there, which spares a file written and read back.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(FileHandle& file) : file_(file) {}
  // Starts a body. With memoryLimit 0 the file at path is opened now (false
  // when it cannot be); otherwise it is opened once the body passes the
  // limit, and memory receives the body until then.
  [[nodiscard]] bool Begin(const char* path, std::size_t memoryLimit, std::string* memory);
  // Starts the rest of a body whose first offset bytes the file at path
  // holds: they count as taken.
  [[nodiscard]] bool Continue(const char* path, std::int64_t offset);
  [[nodiscard]] bool Put(const char* data, std::size_t size) override;
  // Writes what is held; false when the file took less.
  [[nodiscard]] bool Flush();
  // The body is done: what was held goes, and so does the buffer, which a
  // slot waiting for its page's scan would otherwise keep.
  void Clear() {
    used_ = 0;
    buffer_.reset();
  }
  // The whole body so far is in memory; no file was made.
  bool InMemory() const { return memory_ != nullptr; }
  // Bytes taken since Begin: the body as it is stored, codings undone.
  std::int64_t Taken() const { return taken_; }

 private:
  [[nodiscard]] bool SpillToFile();

  static constexpr std::size_t kSize = 16384;
  FileHandle& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::int64_t taken_ = 0;
  const char* path_ = nullptr;
  std::size_t memoryLimit_ = 0;
  std::string* memory_ = nullptr;
};

}  // namespace qvl
