// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a companion file whole or line by line, with a ceiling on its
// size.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qvl {

// Appends the file's bytes to text. False when it cannot be opened, a read
// fails, or it holds more than limit bytes: a caller then treats the file as
// absent rather than trust a part of it.
[[nodiscard]] bool ReadBoundedFile(const char* path, std::size_t limit, std::string& text);

// Hands each line of the file to line, without its line break, in order,
// until line returns false; a last line without a break is not handed on
// (it was cut short). False as ReadBoundedFile, the lines handed on then
// being no whole file.
[[nodiscard]] bool ForEachLineOfBoundedFile(const char* path, std::size_t limit,
                                            const std::function<bool(std::string_view)>& line);
// The same for a file of ours whose first line is header: the lines after
// it are handed on, and true only when the header matched and the file was
// read whole.
[[nodiscard]] bool ForEachLineAfterHeader(const char* path, std::size_t limit, std::string_view header,
                                          const std::function<bool(std::string_view)>& line);

// Printable ASCII without tabs, shorter than limit: what the response
// handling keeps, and what a field of one of our line files can carry.
[[nodiscard]] bool IsPlainText(std::string_view text, std::size_t limit);

}  // namespace qvl
