// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl's e-mail addresses: whatever has the form of an address in the
// page text and tag text offered by the scanner, kept once each in byte
// order (so letter case makes two addresses).
#include <cstddef>

#include "project/lists.h"

namespace qvl {

// Longest candidate run kept, in characters.
inline constexpr std::size_t kMaxEmailCandidate = 255;
// No address is added once this many are held.
inline constexpr int kMaxEmailAddresses = 10000;

struct EmailCollector {
  explicit EmailCollector(bool enabledForCrawl = false) : enabled(enabledForCrawl) {}

  bool enabled;
  int count = 0;
  int limit = kMaxEmailAddresses;
  TStringSet addresses{256, 256};
};

// The RFC 822 specials, the control characters, blank and DEL.
[[nodiscard]] constexpr bool IsEmailSpecial(unsigned char c) {
  return c < 33 || c == 127 || c == '<' || c == '>' || c == '(' || c == ')' || c == '[' || c == ']' ||
         c == '\\' || c == '.' || c == ',' || c == ';' || c == ':' || c == '@' || c == '"';
}

// Characters of a candidate run: ASCII that is not special, and "." and "@".
[[nodiscard]] constexpr bool IsEmailChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 128 && (c == '.' || c == '@' || !IsEmailSpecial(u));
}

// Adds the valid addresses in text[0..length) that are not held yet. The run
// need not be zero-terminated; nothing carries over to the next run.
void CollectEmails(EmailCollector& collector, const char* text, std::size_t length);

// Dot-atom local part, "@", and a domain of at least two RFC 1035 labels.
[[nodiscard]] bool IsValidEmail(const char* candidate);

}  // namespace qvl
