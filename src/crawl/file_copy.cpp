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

IoResult CopyBytes(int in, AtomicFile& out) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return IoResult{};
    if (got < 0) {
      if (errno == EINTR) continue;
      return IoResult::LastError();
    }
    const IoResult written = out.Write(buffer, static_cast<std::size_t>(got));
    if (!written) return written;
  }
}

}  // namespace

IoResult CopyFileWithDate(const char* from, const char* to, const DateStamp& date) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return IoResult::LastError();
  IoResult made;
  std::unique_ptr<AtomicFile> out = AtomicFile::Create(to, {}, &made);
  const IoResult copied = out ? CopyBytes(in, *out) : made;
  // Read only.
  (void)::close(in);
  if (!copied) return copied;
  // The date decides when the copy is fetched again; without it the copy
  // would pass for a new one.
  const IoResult dated = out->SetDate(date);
  if (!dated) return dated;
  return out->Commit();
}

IoResult MoveFileOver(const char* from, const char* to) {
  if (std::rename(from, to) == 0) return IoResult{};
  if (errno != EXDEV) return IoResult::LastError();
  DateStamp date;
  if (!GetFileDate(from, &date)) date = DateNow();
  const IoResult copied = CopyFileWithDate(from, to, date);
  if (!copied) return copied;
  // The copy is in place; a source left over goes with the temporary directory.
  (void)::unlink(from);
  return IoResult{};
}

}  // namespace qvl
