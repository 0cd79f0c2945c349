// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file name extension that a response's own words give a file that is
// no page: its Content-Type (an image, a stylesheet, a script, a font, a
// PDF, an archive), else the extension of the file name Content-Disposition
// offers. An address such as "img.php?id=1" or "dl?id=7" says nothing of
// what it serves; stored as ".htm", a PNG or a PDF would open as a page.
#include <cstddef>

namespace qvl {

// Holds the extension without its dot (at most 8 letters and digits).
inline constexpr std::size_t kTypeExtensionSize = 9;

// out receives the extension, or stays empty for a page, an unknown type
// and a disposition without a usable name. Either value may be null.
void TypeExtensionOf(char (&out)[kTypeExtensionSize], const char* contentType, const char* disposition);

}  // namespace qvl
