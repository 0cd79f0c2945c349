// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/email_collector.h"

#include <cstring>

#include "common/ascii.h"

namespace qvl {

namespace {

constexpr bool IsAtomChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 128 && !IsEmailSpecial(u);
}

// Pieces of text[0..length) between dots are each non-empty atoms.
bool IsDotAtom(const char* text, std::size_t length) {
  if (length == 0) return false;
  // Starting as true refuses a leading dot; "a..b" fails at its second dot and "a." at the final
  // return.
  bool pieceEmpty = true;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '.') {
      if (pieceEmpty) return false;
      pieceEmpty = true;
    } else if (IsAtomChar(text[i])) {
      pieceEmpty = false;
    } else {
      return false;
    }
  }
  return !pieceEmpty;
}

bool IsLabel(const char* label, std::size_t length) {
  if (length == 0 || !IsAlphaChar(label[0])) return false;
  const char last = label[length - 1];
  if (!IsAlphaChar(last) && !IsDigitChar(last)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = label[i];
    if (!IsAlphaChar(c) && !IsDigitChar(c) && c != '-') return false;
  }
  return true;
}

bool IsDomain(const char* domain) {
  int labels = 0;
  const char* start = domain;
  for (const char* p = domain;; ++p) {
    // The terminator closes the last label as a dot does, so "example.org" counts two labels and
    // "localhost" one, which is too few.
    if (*p == '.' || *p == '\0') {
      if (!IsLabel(start, static_cast<std::size_t>(p - start))) return false;
      ++labels;
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  return labels >= 2;
}

void Offer(EmailCollector& collector, const char* candidate) {
  if (collector.count >= collector.limit || !IsValidEmail(candidate)) return;
  if (collector.addresses.IndexOf(candidate) >= 0) return;
  if (collector.addresses.Add(candidate) >= 0) ++collector.count;
}

}  // namespace

bool IsValidEmail(const char* candidate) {
  const char* at = std::strchr(candidate, '@');
  if (at == nullptr) return false;
  // A second "@" fails as a non-label character of the domain.
  return IsDotAtom(candidate, static_cast<std::size_t>(at - candidate)) && IsDomain(at + 1);
}

void CollectEmails(EmailCollector& collector, const char* text, std::size_t length) {
  if (!collector.enabled) return;
  char candidate[kMaxEmailCandidate + 1];
  std::size_t held = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    // A run longer than the buffer is cut: of 300 characters the first 255 are offered, the 256th
    // is dropped and the other 44 form a candidate of their own.
    if (IsEmailChar(c) && held < kMaxEmailCandidate) {
      candidate[held++] = c;
    } else if (held > 0) {
      // The character that ends a candidate is dropped, even one that could
      // have started the next.
      candidate[held] = '\0';
      Offer(collector, candidate);
      held = 0;
    }
  }
  if (held > 0) {
    candidate[held] = '\0';
    Offer(collector, candidate);
  }
}

}  // namespace qvl
