#include "pages/character_references.h"

#include <cstdint>
#include <cstring>

#include "common/ascii.h"

namespace qvl {

namespace {

struct NamedReference {
  const char* name;  // without "&" and ";"
  const char* text;
};

constexpr NamedReference kNamed[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

// Longest numeric reference looked at: "&#x" and more digits than any
// character needs would only be junk.
constexpr int kMaxDigits = 8;

int DigitValue(char c, bool hex) {
  if (IsDigitChar(c)) return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t EncodeUtf8(std::uint32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// "&#...;" at p: its length (the ";" optional, as browsers take it) and its
// UTF-8 form in out; 0 when it is none. The UTF-8 form is never longer than
// the reference ("&#N;" takes at least 3 characters for 1 byte, and so on).
std::size_t ReadNumeric(const char* p, char* out, std::size_t& outLength) {
  std::size_t i = 2;
  const bool hex = p[i] == 'x' || p[i] == 'X';
  if (hex) ++i;
  std::uint32_t code = 0;
  int digits = 0;
  for (int value = DigitValue(p[i], hex); value >= 0; value = DigitValue(p[++i], hex)) {
    if (++digits > kMaxDigits) return 0;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
  }
  if (digits == 0 || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (p[i] == ';') ++i;
  outLength = EncodeUtf8(code, out);
  // "&#9" and the like are shorter than some characters' UTF-8 form.
  return outLength <= i ? i : 0;
}

std::size_t ReadNamed(const char* p, const char*& text) {
  for (const NamedReference& named : kNamed) {
    const std::size_t length = std::strlen(named.name);
    if (std::strncmp(p + 1, named.name, length) == 0 && p[1 + length] == ';') {
      text = named.text;
      return length + 2;
    }
  }
  return 0;
}

}  // namespace

void DecodeCharacterReferences(char* text) {
  char* out = text;
  const char* p = text;
  while (*p != '\0') {
    if (*p != '&') {
      *out++ = *p++;
      continue;
    }
    char utf8[4];
    std::size_t utf8Length = 0;
    const char* named = nullptr;
    if (p[1] == '#') {
      const std::size_t length = ReadNumeric(p, utf8, utf8Length);
      if (length > 0) {
        std::memmove(out, utf8, utf8Length);
        out += utf8Length;
        p += length;
        continue;
      }
    } else if (const std::size_t length = ReadNamed(p, named); length > 0) {
      const std::size_t textLength = std::strlen(named);
      std::memmove(out, named, textLength);
      out += textLength;
      p += length;
      continue;
    }
    *out++ = *p++;
  }
  *out = '\0';
}

}  // namespace qvl
