// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <limits>

namespace qvl {

bool FreeDiskBytes(const char* path, std::uint64_t* bytes) {
  struct statvfs info;
  if (path == nullptr || statvfs(path, &info) != 0) return false;
  std::uint64_t blocks = info.f_bavail;
  std::uint64_t size = info.f_frsize ? info.f_frsize : info.f_bsize;
  // Dividing first detects an overflow without causing it; the zero test protects the division.
  if (size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / size)
    *bytes = std::numeric_limits<std::uint64_t>::max();
  else
    *bytes = blocks * size;
  return true;
}

}  // namespace qvl
