// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/meta_refresh.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/bounded.h"

namespace qvl {

namespace {

std::size_t SkipWhite(const char* text, std::size_t p) {
  while (IsWhiteChar(text[p])) ++p;
  return p;
}

// Start of the "; OLDREF=" an older copy appended, or npos.
std::size_t FindOldRefTail(const char* content, std::size_t from, std::size_t& valueBegin) {
  static constexpr char kName[] = "OLDREF=";
  const std::size_t length = std::strlen(content);
  for (std::size_t i = from; i + sizeof kName - 1 <= length; ++i) {
    if (CompareNoCaseN(content + i, kName, sizeof kName - 1) != 0) continue;
    std::size_t start = i;
    while (start > from && IsWhiteChar(content[start - 1])) --start;
    // Only a ";" after from counts, so the separator behind the delay is never taken for the start
    // of the tail.
    if (start > from && content[start - 1] == ';') {
      valueBegin = i + sizeof kName - 1;
      return start - 1;
    }
  }
  return std::string::npos;
}

}  // namespace

RefreshContent ReadRefreshContent(const char* content) {
  RefreshContent parts;
  const std::size_t length = std::strlen(content);
  parts.tailBegin = length;
  std::size_t p = SkipWhite(content, 0);
  const std::size_t delayBegin = p;
  while (IsDigitChar(content[p]) || content[p] == '.') ++p;
  if (p == delayBegin) return parts;
  // Anything else right after the delay makes no refresh value at all.
  if (content[p] != '\0' && !IsWhiteChar(content[p]) && content[p] != ';' && content[p] != ',') return parts;
  p = SkipWhite(content, p);
  if (content[p] == ';' || content[p] == ',') p = SkipWhite(content, p + 1);
  if (CompareNoCaseN(content + p, "url", 3) == 0) {
    const std::size_t afterName = SkipWhite(content, p + 3);
    // Without a "=" the letters belong to the address: "5;url.htm" names the file "url.htm".
    if (content[afterName] == '=') p = SkipWhite(content, afterName + 1);
  }
  std::size_t valueBegin = 0;
  // In "5; url=a.htm ; OLDREF=b.htm" p is 7, the tail begins at 13 and its value at 22. Trimming
  // the blank then gives the address [7, 12).
  const std::size_t tail = FindOldRefTail(content, p, valueBegin);
  if (tail != std::string::npos) {
    parts.tailBegin = tail;
    parts.hasOldRef = true;
    parts.oldRefBegin = valueBegin;
  }
  std::size_t end = parts.tailBegin;
  if (content[p] == '"' || content[p] == '\'') {
    // end is above p here, since it stands on a ";" or the terminator and p on a quote, so the
    // length cannot wrap below zero. An unclosed quote leaves end where it was.
    const char* close = static_cast<const char*>(std::memchr(content + p + 1, content[p], end - p - 1));
    ++p;
    if (close != nullptr) end = static_cast<std::size_t>(close - content);
  }
  while (end > p && IsWhiteChar(content[end - 1])) --end;
  parts.urlBegin = p;
  parts.urlEnd = end;
  parts.hasUrl = end > p;
  return parts;
}

void RewriteRefreshContent(char* out, std::size_t size, const char* content, const RefreshContent& parts,
                           const char* newUrl) {
  std::string value(content, parts.urlBegin);
  value += newUrl;
  // Keeps what stood between the address and the tail, such as the closing quote.
  value.append(content + parts.urlEnd, parts.tailBegin - parts.urlEnd);
  CopyBounded(out, value.c_str(), size);
}

}  // namespace qvl
