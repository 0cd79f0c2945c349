// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace qvl {

// Bytes available to this user on the file system that holds path
// (statvfs f_bavail * f_frsize, saturating); false when it cannot be read.
[[nodiscard]] bool FreeDiskBytes(const char* path, std::uint64_t* bytes);

}  // namespace qvl
