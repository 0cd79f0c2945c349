#pragma once
// The generated pages are written whole, replacing any older file: the text
// goes to a fresh file beside the target, which takes the target's place only
// once every byte reached it, so a full disk never leaves a cut file behind.
#include <string>

namespace qvl {

// False, with errno set, when the file cannot be created or not every byte
// reached it; the older file is then left as it was.
[[nodiscard]] bool WriteTextFile(const char* path, const std::string& text);

// True when the file at path holds exactly text.
bool FileHoldsText(const char* path, const std::string& text);

}  // namespace qvl
