// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as HTTP headers write and read them.
#include <cstddef>
#include <ctime>

#include "platform/date_stamp.h"

namespace qvl {

// "Sun, 06 Nov 1994 08:49:37 GMT": the local date converted to GMT.
constexpr std::size_t kHttpDateSize = 32;
void FormatHttpDate(char (&output)[kHttpDateSize], const DateStamp& date);
// An IMF date ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds since 1970.
[[nodiscard]] bool ReadHttpDate(const char* text, std::time_t& when);

}  // namespace qvl
