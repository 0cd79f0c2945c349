// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/character_references.h"

#include <cstdint>
#include <cstring>

#include "common/ascii.h"

namespace qvl {

namespace {

// Names are held without "&" and ";" and compared with their case, because "prime" and "Prime" are
// different characters.
struct NamedReference {
  const char* name;
  std::uint32_t code;
  bool legacy;  // also read without the closing ";"
};

// The names pages commonly use; the rest stay as written.
constexpr NamedReference kNames[] = {
    {"amp", 0x26, true},      {"lt", 0x3C, true},       {"gt", 0x3E, true},        {"quot", 0x22, true},
    {"apos", 0x27, false},    {"nbsp", 0xA0, true},     {"copy", 0xA9, true},      {"reg", 0xAE, true},
    {"trade", 0x2122, false}, {"mdash", 0x2014, false}, {"ndash", 0x2013, false},  {"hellip", 0x2026, false},
    {"laquo", 0xAB, true},    {"raquo", 0xBB, true},    {"lsquo", 0x2018, false},  {"rsquo", 0x2019, false},
    {"ldquo", 0x201C, false}, {"rdquo", 0x201D, false}, {"sbquo", 0x201A, false},  {"bdquo", 0x201E, false},
    {"bull", 0x2022, false},  {"middot", 0xB7, true},   {"deg", 0xB0, true},       {"plusmn", 0xB1, true},
    {"times", 0xD7, true},    {"divide", 0xF7, true},   {"euro", 0x20AC, false},   {"pound", 0xA3, true},
    {"yen", 0xA5, true},      {"cent", 0xA2, true},     {"sect", 0xA7, true},      {"para", 0xB6, true},
    {"shy", 0xAD, true},      {"iexcl", 0xA1, true},    {"iquest", 0xBF, true},    {"dagger", 0x2020, false},
    {"larr", 0x2190, false},  {"rarr", 0x2192, false},  {"uarr", 0x2191, false},   {"darr", 0x2193, false},
    {"harr", 0x2194, false},  {"rArr", 0x21D2, false},  {"lArr", 0x21D0, false},   {"hArr", 0x21D4, false},
    {"ensp", 0x2002, false},  {"emsp", 0x2003, false},  {"thinsp", 0x2009, false}, {"zwnj", 0x200C, false},
    {"zwj", 0x200D, false},   {"lrm", 0x200E, false},   {"rlm", 0x200F, false},    {"prime", 0x2032, false},
    {"Prime", 0x2033, false}, {"minus", 0x2212, false}, {"le", 0x2264, false},     {"ge", 0x2265, false},
    {"ne", 0x2260, false},    {"infin", 0x221E, false}, {"frac12", 0xBD, true},    {"frac14", 0xBC, true},
    {"frac34", 0xBE, true},   {"sup1", 0xB9, true},     {"sup2", 0xB2, true},      {"sup3", 0xB3, true},
    {"micro", 0xB5, true},    {"ordf", 0xAA, true},     {"ordm", 0xBA, true},      {"not", 0xAC, true},
    {"acute", 0xB4, true},    {"uml", 0xA8, true},      {"cedil", 0xB8, true},     {"macr", 0xAF, true},
    {"brvbar", 0xA6, true},   {"curren", 0xA4, true},   {"szlig", 0xDF, true},     {"agrave", 0xE0, true},
    {"aacute", 0xE1, true},   {"acirc", 0xE2, true},    {"atilde", 0xE3, true},    {"auml", 0xE4, true},
    {"aring", 0xE5, true},    {"aelig", 0xE6, true},    {"ccedil", 0xE7, true},    {"egrave", 0xE8, true},
    {"eacute", 0xE9, true},   {"ecirc", 0xEA, true},    {"euml", 0xEB, true},      {"igrave", 0xEC, true},
    {"iacute", 0xED, true},   {"icirc", 0xEE, true},    {"iuml", 0xEF, true},      {"eth", 0xF0, true},
    {"ntilde", 0xF1, true},   {"ograve", 0xF2, true},   {"oacute", 0xF3, true},    {"ocirc", 0xF4, true},
    {"otilde", 0xF5, true},   {"ouml", 0xF6, true},     {"oslash", 0xF8, true},    {"ugrave", 0xF9, true},
    {"uacute", 0xFA, true},   {"ucirc", 0xFB, true},    {"uuml", 0xFC, true},      {"yacute", 0xFD, true},
    {"thorn", 0xFE, true},    {"yuml", 0xFF, true},     {"Agrave", 0xC0, true},    {"Aacute", 0xC1, true},
    {"Acirc", 0xC2, true},    {"Atilde", 0xC3, true},   {"Auml", 0xC4, true},      {"Aring", 0xC5, true},
    {"AElig", 0xC6, true},    {"Ccedil", 0xC7, true},   {"Egrave", 0xC8, true},    {"Eacute", 0xC9, true},
    {"Ecirc", 0xCA, true},    {"Euml", 0xCB, true},     {"Igrave", 0xCC, true},    {"Iacute", 0xCD, true},
    {"Icirc", 0xCE, true},    {"Iuml", 0xCF, true},     {"ETH", 0xD0, true},       {"Ntilde", 0xD1, true},
    {"Ograve", 0xD2, true},   {"Oacute", 0xD3, true},   {"Ocirc", 0xD4, true},     {"Otilde", 0xD5, true},
    {"Ouml", 0xD6, true},     {"Oslash", 0xD8, true},   {"Ugrave", 0xD9, true},    {"Uacute", 0xDA, true},
    {"Ucirc", 0xDB, true},    {"Uuml", 0xDC, true},     {"Yacute", 0xDD, true},    {"THORN", 0xDE, true},
    {"oelig", 0x153, false},  {"OElig", 0x152, false},  {"scaron", 0x161, false},  {"Scaron", 0x160, false},
    {"alpha", 0x3B1, false},  {"beta", 0x3B2, false},   {"gamma", 0x3B3, false},   {"delta", 0x3B4, false},
    {"pi", 0x3C0, false},     {"sigma", 0x3C3, false},  {"omega", 0x3C9, false},   {"mu", 0x3BC, false},
    {"lambda", 0x3BB, false}, {"Omega", 0x3A9, false},  {"Delta", 0x394, false},   {"Sigma", 0x3A3, false},
};

// What browsers read for the numbers 128 to 159, which name no character
// but were written meaning windows-1252.
constexpr std::uint16_t kWindows1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                            0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                            0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

constexpr std::uint32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate, which BrowserCharacter and the table
// ensure. Example: 0x2014 takes the three-byte branch and gives E2 80 94.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Surrogates have no valid UTF-8 form, so they become the replacement character like zero and
// numbers past Unicode. Example: 151 is 0x97, index 23 of the table, and gives 0x2014, a dash.
// Table entries such as 0x81 map to themselves.
std::uint32_t BrowserCharacter(std::uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  if (code >= 0x80 && code <= 0x9F) return kWindows1252[code - 0x80];
  return code;
}

int DigitValue(char c, bool hex) {
  if (hex) return HexDigitValue(c);
  return IsDigitChar(c) ? c - '0' : -1;
}

// A numeric reference at text[at] ("&#..."): its length, 0 when there is none.
std::size_t ReadNumber(std::string_view text, std::size_t at, std::uint32_t* code) {
  // The caller has already seen "&#". This index may equal the size of the text, so each later
  // read checks the bound first.
  std::size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  std::uint32_t value = 0;
  // The largest product is 0x10FFFF * 16 + 15, well within 32 bits. Digits are still consumed
  // after value saturates, so that none of them are left behind in the output.
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) break;
    // Saturates: any longer number is outside Unicode anyway.
    value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // Without a digit, as in "&#;" or "&#x", the text stays as written.
  if (i == digits) return 0;
  // The ";" is optional after a number: "&#65 " has length 4 and the blank stays.
  if (i < text.size() && text[i] == ';') ++i;
  *code = BrowserCharacter(value);
  return i - at;
}

// A named reference at text[at] ("&name;"): its length, 0 when none is known.
std::size_t ReadName(std::string_view text, std::size_t at, ReferenceContext context, std::uint32_t* code) {
  std::size_t end = at + 1;
  while (end < text.size() && (IsAlphaChar(text[end]) || IsDigitChar(text[end]))) ++end;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  const bool closed = end < text.size() && text[end] == ';';
  for (const auto& known : kNames) {
    if (name != known.name) continue;
    if (closed) return *code = known.code, end + 1 - at;
    if (!known.legacy) return 0;
    // A letter or digit after the name was already taken into the run and made the lookup miss, so
    // "=" is the one follower left to test here.
    if (context == ReferenceContext::Attribute && end < text.size() && text[end] == '=') return 0;
    // The character after an unclosed name is not counted and gets copied next.
    return *code = known.code, end - at;
  }
  return 0;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text, ReferenceContext context) {
  std::string out;
  // Decoding never lengthens the text, so this is enough room. The tightest case is "&#0", three
  // bytes that become the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = 0;
    std::size_t length = 0;
    // An "&" as the last byte is plain text, and the size check keeps text[i + 1] in range.
    if (text[i] == '&' && i + 1 < text.size()) {
      length = text[i + 1] == '#' ? ReadNumber(text, i, &code) : ReadName(text, i, context, &code);
    }
    if (length == 0) {
      out += text[i++];
      continue;
    }
    AppendUtf8(out, code);
    i += length;
  }
  return out;
}

}  // namespace qvl
