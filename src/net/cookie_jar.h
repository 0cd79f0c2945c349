// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cookies of one crawl: what servers set (Set-Cookie, every response,
// redirects and challenges included) and what each request sends back, by
// the cookie rules browsers keep: domain and path matching, host-only
// cookies, Secure only over https, Expires and Max-Age, deletion, size
// limits. A Domain attribute naming a public suffix is refused by the
// system's public suffix list (libpsl). The jar belongs to the crawl's
// thread; cookies are secrets and are never logged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvl {

// One Set-Cookie value, name and value included, may be this long.
inline constexpr std::size_t kMaxCookieBytes = 4096;
// Cookies kept for one domain; the oldest goes first.
inline constexpr std::size_t kMaxCookiesPerDomain = 50;
inline constexpr std::size_t kMaxCookies = 3000;

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, no leading dot
  std::string path;
  // Seconds since 1970; 0: ends with the session (kept only in a kept jar).
  std::int64_t expires = 0;
  bool hostOnly = true;
  bool secure = false;
  bool httpOnly = false;
  std::uint64_t created = 0;  // order among cookies of equal path length
};

enum class CookieVerdict {
  Stored,
  Deleted,         // an expiry in the past removed the cookie of that name
  Malformed,       // no name, no "=", control characters
  TooLarge,        // above kMaxCookieBytes
  PublicSuffix,    // Domain names a public suffix other than the host itself
  ForeignDomain,   // Domain does not cover the host
  SecureOverHttp,  // a Secure cookie set over plain http
};

class PublicSuffixList;

class CookieJar {
 public:
  CookieJar();
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // One Set-Cookie value received for url at now (seconds since 1970).
  CookieVerdict Take(const char* url, std::string_view setCookie, std::int64_t now);
  // Every Set-Cookie line of a response header.
  void TakeFromHeader(const char* url, std::string_view header, std::int64_t now);
  // The Cookie header value for a request to url ("a=1; b=2"), "" for none.
  [[nodiscard]] std::string HeaderFor(const char* url, std::int64_t now);
  // The cookies a request to url's host and scheme would carry, on any of
  // its paths (for a browser that then matches paths itself).
  [[nodiscard]] std::vector<Cookie> ForHost(const char* url, std::int64_t now);

  // A cookie read from a file; false when it is unusable (expired, no name,
  // control characters).
  [[nodiscard]] bool Add(Cookie cookie, std::int64_t now);
  const std::vector<Cookie>& Cookies() const { return cookies_; }
  [[nodiscard]] bool Empty() const { return cookies_.empty(); }

 private:
  void Store(Cookie cookie);
  void EvictOver(const std::string& domain);

  std::unique_ptr<PublicSuffixList> suffixes_;
  std::vector<Cookie> cookies_;
  std::uint64_t nextCreated_ = 1;
};

// A cookie date ("Wed, 09 Jun 2021 10:18:14 GMT" and the looser forms
// servers send) as seconds since 1970; false when it is none.
[[nodiscard]] bool ParseCookieDate(std::string_view text, std::int64_t* seconds);

}  // namespace qvl
