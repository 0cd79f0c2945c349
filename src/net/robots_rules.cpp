// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/robots_rules.h"

#include <algorithm>

#include "common/ascii.h"

namespace qvl {
namespace {

void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

bool OutsidePrintable(unsigned char c) { return c <= 0x20 || c >= 0x7F; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

// The product token a User-Agent line names: its leading letters, "_" and
// "-" ("FooBot/1.2" names FooBot).
std::string_view ProductTokenOf(std::string_view value) {
  std::size_t n = 0;
  while (n < value.size() && (IsAlphaChar(value[n]) || value[n] == '_' || value[n] == '-')) ++n;
  return value.substr(0, n);
}

// "1", "2.5": seconds as milliseconds, capped; anything else is no delay.
std::uint32_t DelayMsOf(std::string_view value) {
  std::uint64_t ms = 0;
  std::size_t i = 0;
  for (; i < value.size() && IsDigitChar(value[i]); ++i) {
    ms = std::min<std::uint64_t>(ms * 10 + static_cast<unsigned>(value[i] - '0'), 1000000);
  }
  if (i == 0) return 0;
  ms *= 1000;
  if (i < value.size() && value[i] == '.') {
    std::uint64_t scale = 100;
    for (++i; i < value.size() && IsDigitChar(value[i]) && scale > 0; ++i, scale /= 10) {
      ms += static_cast<unsigned>(value[i] - '0') * scale;
    }
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, kMaxCrawlDelayMs));
}

// Whether pattern (a final '$' anchors it, '*' is any run) matches the start
// of text, or all of it when anchored. Backtracks to the last '*' only, so
// the cost stays within the product of the two lengths.
bool PatternMatches(std::string_view pattern, std::string_view text) {
  const bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.remove_suffix(1);
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starText = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (p == pattern.size() && !anchored) {
      return true;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Which group's lines are being read, and what each kind of group gathered.
struct GroupParse {
  std::string_view token;
  bool inAgents = false;  // the last line that counted was a User-Agent line
  bool forUs = false, forAll = false;
  bool usSeen = false;
  std::vector<std::pair<std::string, bool>> ours, all;
  std::uint32_t ourDelay = 0, allDelay = 0;

  void Agent(std::string_view value) {
    if (!inAgents) forUs = forAll = false;
    inAgents = true;
    if (value == "*") {
      forAll = true;
    } else if (!token.empty() && EqualNoCase(ProductTokenOf(value), token)) {
      forUs = usSeen = true;
    }
  }
  void Rule(std::string_view value, bool allow) {
    inAgents = false;
    // An empty Disallow forbids nothing; an empty Allow adds nothing.
    if (value.empty()) return;
    std::string pattern = CanonicalRobotsPath(value, true);
    if (pattern[0] != '/' && pattern[0] != '*') pattern.insert(0, 1, '/');
    if (forUs) ours.emplace_back(pattern, allow);
    if (forAll) all.emplace_back(std::move(pattern), allow);
  }
  void Delay(std::string_view value) {
    inAgents = false;
    const std::uint32_t ms = DelayMsOf(value);
    if (forUs) ourDelay = std::max(ourDelay, ms);
    if (forAll) allDelay = std::max(allDelay, ms);
  }
  void Line(std::string_view line) {
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = TrimmedWhite(line.substr(0, colon));
    const std::string_view value = TrimmedWhite(line.substr(colon + 1));
    if (EqualNoCase(key, "user-agent")) {
      Agent(value);
    } else if (EqualNoCase(key, "allow")) {
      Rule(value, true);
    } else if (EqualNoCase(key, "disallow")) {
      Rule(value, false);
    } else if (EqualNoCase(key, "crawl-delay")) {
      Delay(value);
    }
    // Other lines (Sitemap and the like) neither end a group nor belong to it.
  }
};

}  // namespace

std::string CanonicalRobotsPath(std::string_view text, bool pattern) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      const auto decoded =
          static_cast<unsigned char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
      // An escaped '*' or '$' is the character itself, never a wildcard.
      if (OutsidePrintable(decoded) || decoded == '%' || decoded == '*' || decoded == '$') {
        AppendEscaped(out, decoded);
      } else {
        out += static_cast<char>(decoded);
      }
      continue;
    }
    const bool special = pattern && (c == '*' || (c == '$' && i + 1 == text.size()));
    if (OutsidePrintable(c) || c == '%' || ((c == '*' || c == '$') && !special)) {
      AppendEscaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

RobotsRules RobotsRules::AllowAll() { return RobotsRules{}; }

RobotsRules RobotsRules::DisallowAll() {
  RobotsRules rules;
  rules.disallowAll_ = true;
  return rules;
}

RobotsRules RobotsRules::Parse(std::string_view text, std::string_view productToken) {
  if (text.size() > kRobotsMaxBytes) text = text.substr(0, kRobotsMaxBytes);
  // A byte order mark would hide the first line's key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  GroupParse parse;
  parse.token = productToken;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    parse.Line(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  RobotsRules rules;
  auto& chosen = parse.usSeen ? parse.ours : parse.all;
  rules.crawlDelayMs_ = parse.usSeen ? parse.ourDelay : parse.allDelay;
  for (auto& [pattern, allow] : chosen) rules.rules_.push_back(Rule{std::move(pattern), allow});
  return rules;
}

bool RobotsRules::Allows(std::string_view pathAndQuery) const {
  if (pathAndQuery.empty()) pathAndQuery = "/";
  if (pathAndQuery == "/robots.txt") return true;
  if (disallowAll_) return false;
  const std::string path = CanonicalRobotsPath(pathAndQuery, false);
  std::size_t best = 0;
  bool allowed = true;
  for (const Rule& rule : rules_) {
    if (rule.pattern.size() < best || !PatternMatches(rule.pattern, path)) continue;
    // The longest match decides; of two as long, Allow.
    if (rule.pattern.size() > best || rule.allow) allowed = rule.allow;
    best = rule.pattern.size();
  }
  return allowed;
}

}  // namespace qvl
