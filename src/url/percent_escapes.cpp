// SPDX-License-Identifier: GPL-3.0-or-later
#include "url/percent_escapes.h"

#include <cstring>

#include "common/ascii.h"

namespace qvl {

namespace {

// Characters kept as they are in a link: letters, digits and the marks that
// mean the same in a file name and in a link, whatever quotes the attribute.
bool IsPlainInLink(unsigned char c) {
  // Zero has to be refused before strchr, which would find it as the end of the list.
  if (c >= 0x80 || c <= 0x20 || c == 0x7F) return false;
  if (IsAlphaChar(static_cast<char>(c)) || IsDigitChar(static_cast<char>(c))) return true;
  return std::strchr("-._~!$()*+,;=@", c) != nullptr;
}

// "%00" would end the text there.
constexpr char kZeroStandIn = '_';

}  // namespace

// One pass: "%2520" stays as it is, since no "%20" begins at its "%".
std::string ReplaceEncodedBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.compare(i, 3, "%20") == 0) {
      out.push_back(' ');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void DecodePercentEscapes(char* text) {
  char* out = text;
  for (const char* p = text; *p != '\0'; ++p) {
    const int high = p[0] == '%' ? HexDigitValue(p[1]) : -1;
    const int low = high >= 0 ? HexDigitValue(p[2]) : -1;
    if (low >= 0) {
      const int byte = high * 16 + low;
      *out++ = byte != 0 ? static_cast<char>(byte) : kZeroStandIn;
      p += 2;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
}

void AppendEncodedLink(std::string& out, const char* text, LinkPart part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + std::strlen(text));
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool keep = IsPlainInLink(c) || (part == LinkPart::Path && c == '/') ||
                      (part == LinkPart::Fragment && std::strchr("%/?:#", c) != nullptr);
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

}  // namespace qvl
