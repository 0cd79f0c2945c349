// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file a scanned page is written to, through the same buffered file a
// download's body goes to: most pages go out in one write, and the reason a
// write failed (a full disk, a file size limit) is the system's own.
#include <cstddef>

#include "net/file_sink.h"
#include "pages/page_output.h"

namespace qvl {

class StoredPageFile final : public PageOutput {
 public:
  // Created or truncated; IsOpen tells whether that worked (Error: why not).
  explicit StoredPageFile(const char* path);
  StoredPageFile(const StoredPageFile&) = delete;
  StoredPageFile& operator=(const StoredPageFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  void Write(const char* data, std::size_t length) override;
  // Writes what is held and closes the file; false when any byte could not
  // be written.
  [[nodiscard]] bool Finish();
  // The errno of the open or the write that failed.
  int Error() const { return file_.LastError(); }

 private:
  FileHandle file_;
  FileSink sink_{file_};
  bool failed_ = false;
};

}  // namespace qvl
