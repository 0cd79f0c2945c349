// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a site's robots.txt lets us fetch: the rules of the group that names
// our product token (else the "*" group), matched by longest pattern, with
// "*" and "$" and percent-escapes compared in one canonical form. Parsed from
// untrusted bytes; nothing here can run off the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvl {

// The name robots.txt groups address us by (letters only, as the product
// token of a User-Agent line must be).
inline constexpr const char kRobotsProductToken[] = "VixQuorvalen";
// Robots files are read up to this size; the rest is ignored.
inline constexpr std::size_t kRobotsMaxBytes = 500 * 1024;
// A longer Crawl-delay is taken as this.
inline constexpr std::uint32_t kMaxCrawlDelayMs = 30000;

class RobotsRules {
 public:
  // Everything allowed (no file, or a 4xx answer).
  static RobotsRules AllowAll();
  // Nothing allowed (a 5xx answer, or the host could not be reached).
  static RobotsRules DisallowAll();
  // The rules of text for the group matching productToken (case-insensitive).
  static RobotsRules Parse(std::string_view text, std::string_view productToken = kRobotsProductToken);

  // Whether the path and query of an address ("/a/b?c", "" counting as "/")
  // may be fetched. "/robots.txt" always may.
  [[nodiscard]] bool Allows(std::string_view pathAndQuery) const;
  // No rule: every address may be fetched.
  [[nodiscard]] bool AllowsEverything() const { return !disallowAll_ && rules_.empty(); }
  // The group's Crawl-delay in milliseconds (capped), 0 without one.
  std::uint32_t CrawlDelayMs() const { return crawlDelayMs_; }

 private:
  struct Rule {
    std::string pattern;  // canonical; '*' any run, a final '$' anchors
    bool allow = false;
  };
  std::vector<Rule> rules_;
  bool disallowAll_ = false;
  std::uint32_t crawlDelayMs_ = 0;
};

// The canonical form both sides are compared in: escapes of printable ASCII
// decoded (but "%", and in patterns "*" and "$", stay escaped), hexadecimal
// in capitals, octets outside printable ASCII escaped. In an address "*" and
// "$" are plain characters and so are escaped.
std::string CanonicalRobotsPath(std::string_view text, bool pattern);

}  // namespace qvl
