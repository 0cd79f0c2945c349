// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/base64.h"

namespace qvl {

void Base64Encode(char* output, const unsigned char* input, std::size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t out = 0;
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned v = (input[i] << 16) | (input[i + 1] << 8) | input[i + 2];
    output[out++] = kAlphabet[(v >> 18) & 63];
    output[out++] = kAlphabet[(v >> 12) & 63];
    output[out++] = kAlphabet[(v >> 6) & 63];
    output[out++] = kAlphabet[v & 63];
  }
  const std::size_t rest = length - i;
  if (rest > 0) {
    // Missing bytes count as zero bits: the single byte "M" (77) gives indexes 19 and 16, hence
    // "TQ==".
    const unsigned v = (input[i] << 16) | (rest == 2 ? input[i + 1] << 8 : 0);
    output[out++] = kAlphabet[(v >> 18) & 63];
    output[out++] = kAlphabet[(v >> 12) & 63];
    output[out++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    output[out++] = '=';
  }
  output[out] = '\0';
}

std::string Base64Encode(const std::string& input) {
  // One byte more for the terminator, which the resize below cuts off again.
  std::string output(Base64Length(input.size()) + 1, '\0');
  Base64Encode(output.data(), reinterpret_cast<const unsigned char*>(input.data()), input.size());
  output.resize(Base64Length(input.size()));
  return output;
}

}  // namespace qvl
