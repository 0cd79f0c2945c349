#pragma once
// Dates as HTTP headers write them.
#include <cstddef>

#include "platform/date_stamp.h"

namespace qvl {

// "Sun, 06 Nov 1994 08:49:37 GMT": the local date converted to GMT.
constexpr std::size_t kHttpDateSize = 32;
void FormatHttpDate(char (&output)[kHttpDateSize], const DateStamp& date);

}  // namespace qvl
