#pragma once
// The generated pages are written whole, replacing any older file.
#include <string>

namespace qvl {

// False when the file cannot be created or not every byte reached it.
[[nodiscard]] bool WriteTextFile(const char* path, const std::string& text);

}  // namespace qvl
