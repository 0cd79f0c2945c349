// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Elapsed milliseconds as "hh:mm:ss" for the progress dialog and the crawl's
// summary.
#include <cstddef>
#include <cstdint>

namespace qvl {

constexpr std::size_t kElapsedTextSize = 9;
// Hours above 99 show as "99:99:99".
void FormatElapsed(char (&output)[kElapsedTextSize], std::uint32_t milliseconds);

}  // namespace qvl
