// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base64 of RFC 2045 (standard alphabet, "=" padding, one line), for the
// Basic authentication header.
#include <cstddef>
#include <string>

namespace qvl {

// Characters of the encoding of length input bytes, without the terminator.
constexpr std::size_t Base64Length(std::size_t length) { return (length + 2) / 3 * 4; }

// Writes the encoding and a terminating zero; output must hold
// Base64Length(length) + 1 bytes.
void Base64Encode(char* output, const unsigned char* input, std::size_t length);
std::string Base64Encode(const std::string& input);

}  // namespace qvl
