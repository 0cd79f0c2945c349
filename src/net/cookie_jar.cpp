// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/cookie_jar.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <algorithm>

#include "common/ascii.h"
#include "url/url.h"

namespace qvl {

// The system's public suffix list, loaded once per jar.
class PublicSuffixList {
 public:
  PublicSuffixList() : psl_(psl_latest(nullptr)) {}
  ~PublicSuffixList() {
    if (psl_ != nullptr) psl_free(psl_);
  }
  PublicSuffixList(const PublicSuffixList&) = delete;
  PublicSuffixList& operator=(const PublicSuffixList&) = delete;
  // Without a list every domain counts as a suffix: cookies stay host-only.
  bool IsSuffix(const std::string& domain) const {
    if (psl_ == nullptr) return true;
    return psl_is_public_suffix2(psl_, domain.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
  }

 private:
  psl_ctx_t* psl_;
};

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && IsWhiteChar(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

bool EqualNoCaseView(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCaseN(a.data(), b.data(), a.size()) == 0;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

bool IsIpAddress(const std::string& host) {
  if (!host.empty() && host.front() == '[') return true;
  in_addr v4{};
  return ::inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

struct Target {
  std::string host;  // lower case
  std::string path;  // from the first "/", without the query
  bool secure = false;
};

Target TargetOf(const char* url) {
  Target target;
  char host[kHostNameSize] = "";
  int port = 0;
  WebHostAndPort(url, host, &port);
  target.host = Lower(host);
  char path[kRequestTargetSize] = "";
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitRequestTarget(url, nullptr, path);
  target.path = path;
  const std::size_t cut = target.path.find_first_of("?#");
  if (cut != std::string::npos) target.path.resize(cut);
  if (target.path.empty() || target.path[0] != '/') target.path = "/";
  target.secure = IsHttpsAddress(url);
  return target;
}

bool DomainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  return !IsIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool PathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// The directory of the request path: what a cookie without Path covers.
std::string DefaultPath(const std::string& requestPath) {
  const std::size_t slash = requestPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return requestPath.substr(0, slash);
}

// A cookie's lifetime: far enough for any cookie, near enough to add to.
constexpr std::int64_t kLongestLifetime = 400LL * 24 * 3600 * 100;

bool ReadMaxAge(std::string_view value, std::int64_t now, std::int64_t* expires) {
  bool negative = false;
  if (!value.empty() && value[0] == '-') {
    negative = true;
    value.remove_prefix(1);
  }
  if (value.empty()) return false;
  std::int64_t seconds = 0;
  for (char c : value) {
    if (!IsDigitChar(c)) return false;
    seconds = std::min<std::int64_t>(seconds * 10 + (c - '0'), kLongestLifetime);
  }
  // Zero or less ends the cookie now: the earliest time there is.
  *expires = (negative || seconds == 0) ? 1 : now + seconds;
  return true;
}

// The attributes after the name and value.
struct Attributes {
  std::string domain;
  std::string path;
  std::int64_t expires = 0;
  bool maxAgeSeen = false;
  bool secure = false, httpOnly = false;
};

Attributes ReadAttributes(std::string_view rest, std::int64_t now) {
  Attributes a;
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    std::string_view av = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const std::size_t eq = av.find('=');
    const std::string_view key = Trimmed(av.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : Trimmed(av.substr(eq + 1));
    if (EqualNoCaseView(key, "expires") && !a.maxAgeSeen) {
      std::int64_t when = 0;
      if (ParseCookieDate(value, &when)) a.expires = std::max<std::int64_t>(when, 1);
    } else if (EqualNoCaseView(key, "max-age")) {
      if (ReadMaxAge(value, now, &a.expires)) a.maxAgeSeen = true;
    } else if (EqualNoCaseView(key, "domain")) {
      std::string_view d = value;
      if (!d.empty() && d[0] == '.') d.remove_prefix(1);
      if (!d.empty()) a.domain = Lower(d);
    } else if (EqualNoCaseView(key, "path")) {
      a.path = (!value.empty() && value[0] == '/') ? std::string(value) : std::string();
    } else if (EqualNoCaseView(key, "secure")) {
      a.secure = true;
    } else if (EqualNoCaseView(key, "httponly")) {
      a.httpOnly = true;
    }
  }
  return a;
}

bool Expired(const Cookie& cookie, std::int64_t now) { return cookie.expires != 0 && cookie.expires <= now; }

}  // namespace

CookieJar::CookieJar() : suffixes_(std::make_unique<PublicSuffixList>()) {}
CookieJar::~CookieJar() = default;

CookieVerdict CookieJar::Take(const char* url, std::string_view setCookie, std::int64_t now) {
  if (setCookie.size() > kMaxCookieBytes) return CookieVerdict::TooLarge;
  const std::size_t semi = setCookie.find(';');
  const std::string_view pair = setCookie.substr(0, semi);
  const std::size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return CookieVerdict::Malformed;
  Cookie cookie;
  cookie.name = Trimmed(pair.substr(0, eq));
  cookie.value = Trimmed(pair.substr(eq + 1));
  if (cookie.name.empty() || HasControl(cookie.name) || HasControl(cookie.value))
    return CookieVerdict::Malformed;
  const Attributes a =
      ReadAttributes(semi == std::string_view::npos ? std::string_view() : setCookie.substr(semi + 1), now);
  const Target target = TargetOf(url);
  if (a.secure && !target.secure) return CookieVerdict::SecureOverHttp;
  cookie.domain = target.host;
  if (!a.domain.empty()) {
    if (suffixes_->IsSuffix(a.domain)) {
      // The host may name itself even when it is a suffix: the cookie stays its own.
      if (a.domain != target.host) return CookieVerdict::PublicSuffix;
    } else if (!DomainMatches(target.host, a.domain)) {
      return CookieVerdict::ForeignDomain;
    } else {
      cookie.domain = a.domain;
      cookie.hostOnly = false;
    }
  }
  cookie.path = a.path.empty() ? DefaultPath(target.path) : a.path;
  cookie.expires = a.expires;
  cookie.secure = a.secure;
  cookie.httpOnly = a.httpOnly;
  if (Expired(cookie, now)) {
    std::erase_if(cookies_, [&](const Cookie& c) {
      return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    return CookieVerdict::Deleted;
  }
  Store(std::move(cookie));
  return CookieVerdict::Stored;
}

void CookieJar::TakeFromHeader(const char* url, std::string_view header, std::int64_t now) {
  static constexpr std::string_view kName = "set-cookie:";
  while (!header.empty()) {
    const std::size_t end = header.find('\n');
    std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    if (line.size() > kName.size() && EqualNoCaseView(line.substr(0, kName.size()), kName)) {
      // A refused cookie is simply not kept, as browsers do.
      static_cast<void>(Take(url, Trimmed(line.substr(kName.size())), now));
    }
  }
}

void CookieJar::Store(Cookie cookie) {
  for (Cookie& old : cookies_) {
    if (old.name == cookie.name && old.domain == cookie.domain && old.path == cookie.path) {
      cookie.created = old.created;
      old = std::move(cookie);
      return;
    }
  }
  cookie.created = nextCreated_++;
  const std::string domain = cookie.domain;
  cookies_.push_back(std::move(cookie));
  EvictOver(domain);
}

void CookieJar::EvictOver(const std::string& domain) {
  const auto oldestOf = [this](auto keep) {
    auto oldest = cookies_.end();
    for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
      if (keep(*it) && (oldest == cookies_.end() || it->created < oldest->created)) oldest = it;
    }
    return oldest;
  };
  const auto inDomain = [&domain](const Cookie& c) { return c.domain == domain; };
  while (static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), inDomain)) >
         kMaxCookiesPerDomain) {
    cookies_.erase(oldestOf(inDomain));
  }
  while (cookies_.size() > kMaxCookies) cookies_.erase(oldestOf([](const Cookie&) { return true; }));
}

bool CookieJar::Add(Cookie cookie, std::int64_t now) {
  if (cookie.name.empty() || HasControl(cookie.name) || HasControl(cookie.value) || cookie.domain.empty() ||
      HasControl(cookie.domain) || HasControl(cookie.path) || Expired(cookie, now)) {
    return false;
  }
  cookie.domain = Lower(cookie.domain);
  if (cookie.path.empty() || cookie.path[0] != '/') cookie.path = "/";
  // A file may widen a cookie to a public suffix; it is kept for the host only.
  if (!cookie.hostOnly && suffixes_->IsSuffix(cookie.domain)) cookie.hostOnly = true;
  Store(std::move(cookie));
  return true;
}

namespace {

bool SentToHost(const Cookie& c, const Target& target) {
  const bool host = c.hostOnly ? target.host == c.domain : DomainMatches(target.host, c.domain);
  return host && (!c.secure || target.secure);
}

}  // namespace

std::vector<Cookie> CookieJar::ForHost(const char* url, std::int64_t now) {
  std::erase_if(cookies_, [now](const Cookie& c) { return Expired(c, now); });
  const Target target = TargetOf(url);
  std::vector<Cookie> found;
  for (const Cookie& c : cookies_) {
    if (SentToHost(c, target)) found.push_back(c);
  }
  return found;
}

std::string CookieJar::HeaderFor(const char* url, std::int64_t now) {
  std::erase_if(cookies_, [now](const Cookie& c) { return Expired(c, now); });
  const Target target = TargetOf(url);
  std::vector<const Cookie*> sent;
  for (const Cookie& c : cookies_) {
    if (SentToHost(c, target) && PathMatches(target.path, c.path)) sent.push_back(&c);
  }
  // Longer paths first, then older cookies, as browsers send them.
  std::sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->created < b->created;
  });
  std::string header;
  for (const Cookie* c : sent) {
    if (!header.empty()) header += "; ";
    header += c->name;
    header += '=';
    header += c->value;
  }
  return header;
}

}  // namespace qvl
