#pragma once
// The local file that receives a body, and the buffer in front of it.
#include <cstddef>
#include <memory>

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
  bool OpenForWriting(const char* path);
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

// Body bytes on their way to the local file, written in large pieces.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(FileHandle& file) : file_(file) {}
  bool Put(const char* data, std::size_t size) override;
  // Writes what is held; false when the file took less.
  bool Flush();
  void Clear() { used_ = 0; }

 private:
  static constexpr std::size_t kSize = 16384;
  FileHandle& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace qvl
