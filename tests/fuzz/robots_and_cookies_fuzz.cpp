// SPDX-License-Identifier: GPL-3.0-or-later
// A robots.txt file, a response's Set-Cookie lines and a cookies.txt file
// from arbitrary bytes: parsed, asked and written back without a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/cookie_file.h"
#include "net/cookie_jar.h"
#include "net/robots_rules.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is also the address asked about.
  const std::string_view firstLine = input.substr(0, input.find('\n'));
  const qvl::RobotsRules rules = qvl::RobotsRules::Parse(input);
  static_cast<void>(rules.Allows(firstLine));
  static_cast<void>(rules.Allows("/"));
  Check(rules.Allows("/robots.txt"));
  Check(rules.CrawlDelayMs() <= qvl::kMaxCrawlDelayMs);

  qvl::CookieJar jar;
  const std::int64_t now = 1700000000;
  jar.TakeFromHeader("http://www.example.com/a/b", input, now);
  static_cast<void>(qvl::AddCookiesText(jar, input, now));
  const std::string header = jar.HeaderFor("https://www.example.com/a/b/c", now);
  Check(header.find_first_of("\r\n") == std::string::npos);
  qvl::CookieJar again;
  static_cast<void>(qvl::AddCookiesText(again, qvl::CookiesText(jar), now));
  Check(again.Cookies().size() <= jar.Cookies().size());
  return 0;
}
