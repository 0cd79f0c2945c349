#pragma once
// The page stored in place of a page that could not be fetched, so that the
// links leading to it still open a local page.

namespace qvl {

// Writes a short HTML document naming the address twice (escaped); false
// when the file cannot be written.
[[nodiscard]] bool WriteErrorPage(const char* path, const char* address);

}  // namespace qvl
