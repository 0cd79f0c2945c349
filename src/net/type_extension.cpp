// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/type_extension.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"

namespace qvl {

namespace {

struct TypeName {
  const char* type;
  const char* extension;
};

// What a browser opening the file from disk recognises by its extension.
constexpr TypeName kTypes[] = {
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/pjpeg", "jpg"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/avif", "avif"},
    {"image/svg+xml", "svg"},
    {"image/bmp", "bmp"},
    {"image/x-icon", "ico"},
    {"image/vnd.microsoft.icon", "ico"},
    {"text/css", "css"},
    {"text/javascript", "js"},
    {"application/javascript", "js"},
    {"application/x-javascript", "js"},
    {"font/woff2", "woff2"},
    {"font/woff", "woff"},
    {"application/font-woff", "woff"},
    {"font/ttf", "ttf"},
    {"font/otf", "otf"},
    {"application/pdf", "pdf"},
    {"application/zip", "zip"},
    {"application/gzip", "gz"},
    {"application/x-gzip", "gz"},
    {"application/x-tar", "tar"},
    {"application/x-bzip2", "bz2"},
    {"application/x-xz", "xz"},
    {"application/x-7z-compressed", "7z"},
};

constexpr bool IsAlnumChar(char c) {
  return IsDigitChar(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The media type alone: parameters and blanks aside.
bool TypeIs(const char* value, const char* type) {
  while (*value == ' ' || *value == '\t') ++value;
  const std::size_t length = std::strlen(type);
  if (CompareNoCaseN(value, type, length) != 0) return false;
  const char next = value[length];
  return next == '\0' || next == ';' || next == ' ' || next == '\t';
}

// The value of the filename parameter (filename* preferred, its charset
// and language skipped), without quotes; empty when there is none.
void DispositionName(char* out, std::size_t size, const char* disposition) {
  out[0] = '\0';
  for (const char* name : {"filename*=", "filename="}) {
    const char* at = disposition;
    const std::size_t length = std::strlen(name);
    while (*at != '\0' && CompareNoCaseN(at, name, length) != 0) ++at;
    if (*at == '\0') continue;
    at += length;
    if (name[8] == '*') {
      const char* quote = std::strstr(at, "''");
      if (quote != nullptr) at = quote + 2;
    }
    if (*at == '"') ++at;
    CopyBounded(out, at, std::min(size, std::strcspn(at, "\";") + 1));
    return;
  }
}

// The extension of a file name: letters and digits only, or nothing.
void NameExtension(char (&out)[kTypeExtensionSize], const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || dot == name) return;
  const char* extension = dot + 1;
  const std::size_t length = std::strlen(extension);
  if (length == 0 || length >= kTypeExtensionSize) return;
  for (const char* p = extension; *p != '\0'; ++p) {
    if (!IsAlnumChar(*p)) return;
  }
  char lower[kTypeExtensionSize];
  for (std::size_t i = 0; i <= length; ++i) lower[i] = ToLowerAscii(extension[i]);
  // A page keeps the name of a page.
  for (const char* page : {"htm", "html", "shtml", "xhtml", "php", "asp", "aspx", "jsp", "cgi"}) {
    if (std::strcmp(lower, page) == 0) return;
  }
  CopyBounded(out, lower);
}

}  // namespace

void TypeExtensionOf(char (&out)[kTypeExtensionSize], const char* contentType, const char* disposition) {
  out[0] = '\0';
  if (contentType != nullptr) {
    if (TypeIs(contentType, "text/html") || TypeIs(contentType, "application/xhtml+xml")) return;
    for (const TypeName& known : kTypes) {
      if (TypeIs(contentType, known.type)) {
        CopyBounded(out, known.extension);
        return;
      }
    }
  }
  if (disposition == nullptr) return;
  char name[256];
  DispositionName(name, sizeof name, disposition);
  NameExtension(out, name);
}

}  // namespace qvl
