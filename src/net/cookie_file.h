// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// cookies.txt, the file browsers' export tools and wget read and write: one
// cookie a line, seven fields split by tabs (domain, subdomains too, path,
// Secure, expiry, name, value), "#HttpOnly_" before a domain, "#" comments.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/io_result.h"
#include "net/cookie_jar.h"

namespace qvl {

enum class [[nodiscard]] CookieFileRead{Read, Missing, Unreadable};

// Adds the usable cookies of the text to jar; the count taken in *taken.
int AddCookiesText(CookieJar& jar, std::string_view text, std::int64_t now);
// Reads the file at path into jar. Missing when there is no file.
CookieFileRead LoadCookieFile(CookieJar& jar, const char* path, std::int64_t now, int* taken = nullptr);
// The jar's cookies in that format, session cookies (expiry 0) included.
std::string CookiesText(const CookieJar& jar);
// Writes the jar atomically with mode 0600 (cookies are credentials).
// Failed, and why, when it cannot be written.
IoResult SaveCookieFile(const CookieJar& jar, const char* path);

}  // namespace qvl
