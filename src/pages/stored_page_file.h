#pragma once
// The file a scanned page is written to: buffered so that most pages go out
// in one write, on the descriptor itself so that the reason a write failed
// (a full disk, a file size limit) is the system's own.
#include <cstddef>
#include <memory>

#include "pages/page_output.h"

namespace qvl {

class StoredPageFile final : public PageOutput {
 public:
  // Created or truncated; IsOpen tells whether that worked (errno: why not).
  explicit StoredPageFile(const char* path);
  ~StoredPageFile() override;
  StoredPageFile(const StoredPageFile&) = delete;
  StoredPageFile& operator=(const StoredPageFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Write(const char* data, std::size_t length) override;
  // Writes what is held and closes the file; false when any byte could not
  // be written.
  [[nodiscard]] bool Finish();
  // The errno of the first write that failed.
  int Error() const { return error_; }

 private:
  void Flush();
  void Close();

  static constexpr std::size_t kBufferSize = 65536;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace qvl
