#pragma once
// Stored paths turn every "%20" into a blank, so "a%20b.htm" and "a b.htm"
// are one file on disk.
#include <string>

namespace qvl {

// text with every "%20", scanned from the left, replaced by one blank.
std::string ReplaceEncodedBlanks(const std::string& text);

}  // namespace qvl
