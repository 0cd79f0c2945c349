// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/stored_page_file.h"

#include <cerrno>

namespace qvl {

StoredPageFile::StoredPageFile(const char* path) {
  // Whether it opened is asked by IsOpen, and why not by Error.
  (void)file_.OpenForWriting(path);
}

void StoredPageFile::Write(const char* data, std::size_t length) {
  // After the first failure nothing more is written: the page is cut anyway.
  if (!failed_ && IsOpen() && !sink_.Put(data, length)) failed_ = true;
}

bool StoredPageFile::Finish() {
  if (!IsOpen()) return false;
  const bool written = !failed_ && sink_.Flush();
  file_.Close();
  return written;
}

}  // namespace qvl
