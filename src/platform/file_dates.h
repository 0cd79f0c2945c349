// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file's last-write date, as a DateStamp.
#include "common/io_result.h"
#include "platform/date_stamp.h"

namespace qvl {

// Last-write time of a file; false (out unchanged) when it cannot be read.
[[nodiscard]] bool GetFileDate(const char* path, DateStamp* out);
// Sets the last-write (and access) time of an existing file; never creates
// one. A symbolic link is dated itself, never what it leads to.
IoResult SetFileDate(const char* path, const DateStamp& when);

// True when something exists at path (its attributes can be read).
[[nodiscard]] bool FileExists(const char* path);

}  // namespace qvl
