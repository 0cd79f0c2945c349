// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/cookie_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/ascii.h"
#include "platform/atomic_file.h"

namespace qvl {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// A cookie file larger than this is no export of a browser's cookies.
constexpr long kMaxCookieFileBytes = 16L * 1024 * 1024;

bool IsTrue(std::string_view field) {
  return field.size() == 4 && CompareNoCaseN(field.data(), "TRUE", 4) == 0;
}

bool ReadExpiry(std::string_view field, std::int64_t* expires) {
  if (field.empty()) return false;
  std::int64_t value = 0;
  for (char c : field) {
    if (!IsDigitChar(c)) return false;
    if (value > 100000000000LL) return false;
    value = value * 10 + (c - '0');
  }
  *expires = value;
  return true;
}

bool ReadLine(std::string_view line, Cookie& cookie) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.starts_with(kHttpOnlyPrefix)) {
    cookie.httpOnly = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  } else if (line.empty() || line[0] == '#') {
    return false;
  }
  std::string_view fields[7];
  for (int i = 0; i < 7; ++i) {
    const std::size_t tab = line.find('\t');
    if (i < 6 && tab == std::string_view::npos) return false;
    fields[i] = line.substr(0, i < 6 ? tab : std::string_view::npos);
    if (i < 6) line.remove_prefix(tab + 1);
  }
  std::string_view domain = fields[0];
  // A leading dot is the old spelling of "and its subdomains".
  const bool dotted = !domain.empty() && domain[0] == '.';
  if (dotted) domain.remove_prefix(1);
  cookie.domain = domain;
  cookie.hostOnly = !(IsTrue(fields[1]) || dotted);
  cookie.path = fields[2];
  cookie.secure = IsTrue(fields[3]);
  if (!ReadExpiry(fields[4], &cookie.expires)) return false;
  cookie.name = fields[5];
  cookie.value = fields[6];
  return true;
}

}  // namespace

int AddCookiesText(CookieJar& jar, std::string_view text, std::int64_t now) {
  int taken = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Cookie cookie;
    if (ReadLine(text.substr(0, end), cookie) && jar.Add(std::move(cookie), now)) ++taken;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return taken;
}

CookieFileRead LoadCookieFile(CookieJar& jar, const char* path, std::int64_t now, int* taken) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return errno == ENOENT ? CookieFileRead::Missing : CookieFileRead::Unreadable;
  std::string text;
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    text.append(buffer.data(), got);
    if (static_cast<long>(text.size()) > kMaxCookieFileBytes) ok = false;
    if (got < buffer.size() || !ok) break;
  }
  if (std::ferror(file)) ok = false;
  // Read only: ferror above said how the read went.
  (void)std::fclose(file);
  if (!ok) return CookieFileRead::Unreadable;
  const int count = AddCookiesText(jar, text, now);
  if (taken != nullptr) *taken = count;
  return CookieFileRead::Read;
}

std::string CookiesText(const CookieJar& jar) {
  std::string text = "# Netscape HTTP Cookie File\n";
  for (const Cookie& c : jar.Cookies()) {
    if (c.httpOnly) text += kHttpOnlyPrefix;
    // Subdomain cookies are written with the leading dot older readers expect.
    if (!c.hostOnly) text += '.';
    text += c.domain;
    text += c.hostOnly ? "\tFALSE\t" : "\tTRUE\t";
    text += c.path;
    text += c.secure ? "\tTRUE\t" : "\tFALSE\t";
    text += std::to_string(c.expires);
    text += '\t';
    text += c.name;
    text += '\t';
    text += c.value;
    text += '\n';
  }
  return text;
}

IoResult SaveCookieFile(const CookieJar& jar, const char* path) {
  AtomicFileOptions options;
  options.ownerOnly = true;
  options.durable = true;
  const IoResult written = WriteFileAtomically(path, CookiesText(jar), options);
  if (!written) return written;
  // A kept jar replaces one that may have been made readable by others.
  if (::chmod(path, 0600) != 0) return IoResult::LastError();
  return IoResult{};
}

}  // namespace qvl
