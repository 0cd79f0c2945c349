// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page stored in place of a page that could not be fetched, so that the
// links leading to it still open a local page.
#include <cstdint>

namespace qvl {

// Writes a short HTML document naming the address twice (escaped); false
// when the file cannot be written whole.
[[nodiscard]] bool WriteErrorPage(const char* path, const char* address);

// True when the file at path, found size bytes long (-1: no plain file), is
// the error page of address: a copy the program made itself, not one the
// server sent.
[[nodiscard]] bool IsErrorPage(const char* path, std::int64_t size, const char* address);

}  // namespace qvl
