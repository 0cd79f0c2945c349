// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Passwords reach qvl only through standard input or a prompt that does not
// echo, never through the command line (where every user can read them).
#include <cstddef>
#include <cstdio>

namespace qvl::cli {

// Reads one line: from the terminal without echo when standard input is a
// terminal (prompting on err), else from standard input. False when nothing
// could be read or the password is longer than size - 1 characters.
[[nodiscard]] bool ReadPassword(const char* prompt, char* out, std::size_t size, std::FILE* err);

}  // namespace qvl::cli
