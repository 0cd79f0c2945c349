// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_dates.h"

namespace qvl {

namespace {

bool CopyBytes(int in, AtomicFile& out) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!out.Write(buffer, static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

bool CopyFileWithDate(const char* from, const char* to, const DateStamp& date) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::unique_ptr<AtomicFile> out = AtomicFile::Create(to);
  const bool copied = out && CopyBytes(in, *out);
  // Read only.
  (void)::close(in);
  // The date decides when the copy is fetched again; without it the copy
  // would pass for a new one.
  return copied && out->SetDate(date) && out->Commit();
}

bool MoveFileOver(const char* from, const char* to) {
  if (std::rename(from, to) == 0) return true;
  if (errno != EXDEV) return false;
  DateStamp date;
  if (!GetFileDate(from, &date)) date = DateNow();
  if (!CopyFileWithDate(from, to, date)) return false;
  // The copy is in place; a source left over goes with the temporary directory.
  (void)::unlink(from);
  return true;
}

}  // namespace qvl
