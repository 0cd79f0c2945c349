// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a companion file whole, with a ceiling on its size.
#include <cstddef>
#include <string>

namespace qvl {

// Appends the file's bytes to text. False when it cannot be opened, a read
// fails, or it holds more than limit bytes: a caller then treats the file as
// absent rather than trust a part of it.
[[nodiscard]] bool ReadBoundedFile(const char* path, std::size_t limit, std::string& text);

}  // namespace qvl
