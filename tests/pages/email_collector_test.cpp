// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/email_collector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qvl {
namespace {

using Strings = std::vector<std::string>;

Strings Held(const EmailCollector& collector) {
  Strings held;
  for (int i = 0; i < collector.addresses.Count(); ++i) held.emplace_back(collector.addresses.Get(i));
  return held;
}

// The length comes from size(), so text after an embedded NUL is scanned too. The separate count
// has to agree with the list after each collection.
Strings Collect(const std::string& text) {
  EmailCollector collector(true);
  CollectEmails(collector, text.data(), text.size());
  EXPECT_EQ(collector.count, collector.addresses.Count());
  return Held(collector);
}

TEST(IsValidEmail, LocalPartAndDomainForms) {
  // Position matters in a domain label: x.c0m and x.c-m pass because the digit or hyphen is
  // inside, while 1abc.com and abc.com- fail because it stands at the edge.
  struct Case {
    const char* candidate;
    bool valid;
  } cases[] = {
      {"joe@example.com", true},
      {"first.middle.last@mail.sub.example.org", true},
      {"a@b.c", true},
      {"j_o-e+1=x?!#$%&'*/^`{|}~@x.c0m", true},
      {"a@x.c-m", true},
      {"joe", false},
      {"@example.com", false},
      {".a@x.com", false},
      {"a.@x.com", false},
      {"a..b@x.com", false},
      {"joe@localhost", false},  // no dot in the domain
      {"joe@example.com.", false},
      {"joe@.example.com", false},
      {"joe@ex..com", false},
      {"joe@1abc.com", false},  // label starting with a digit
      {"joe@abc-.com", false},
      {"joe@abc.com-", false},
      {"joe@example.com?subject=x", false},
      {"a@b@x.com", false},
      {"j\xe9@x.com", false},
      {"joe@ex\xe9.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidEmail(c.candidate), c.valid) << c.candidate;
}

TEST(CollectEmails, FindsAddressesInPageText) {
  // 249 letters plus the 6 of "@ab.cd" make exactly 255, so the "efgh" that follows falls off and
  // the shortened run is still a valid address.
  const std::string longLocal(249, 'a');
  // Characters allowed in a local part belong to the run, so a final full stop or "?subject=hi"
  // sticks to the address and spoils it. A comma, blank, quote, bracket, NUL or non-ASCII byte
  // ends the run instead.
  struct Case {
    std::string text;
    Strings found;
  } cases[] = {
      {"a href=\"mailto:joe@example.com\"", {"joe@example.com"}},
      {"Write to joe@example.com.", {}},
      {"Write to joe@example.com, or not", {"joe@example.com"}},
      {"mailto:joe@example.com?subject=hi", {}},
      // Byte order: upper case sorts first, and both are kept.
      {"a@example.com A@Example.com a@example.com", {"A@Example.com", "a@example.com"}},
      {"caf\xe9joe@example.com", {"joe@example.com"}},
      {std::string("x@a.com\0y@b.org", 15), {"x@a.com", "y@b.org"}},
      {"(joe@example.com)<ann@example.net>", {"ann@example.net", "joe@example.com"}},
      // A run of 255 characters is offered as it stands; the 256th is dropped.
      {longLocal + "@ab.cd" + "efgh", {longLocal + "@ab.cd"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Collect(c.text), c.found) << c.text;
}

TEST(CollectEmails, LengthBoundsTheRunAndNothingCarriesOver) {
  EmailCollector collector(true);
  const char* text = "joe@example.com";
  CollectEmails(collector, text, std::strlen(text) - 1);  // no NUL needed at the end
  // The halves are judged apart: "ann@exa" has no dot in its domain and "mple.com" has no @. An
  // address is found only when one call holds it whole.
  CollectEmails(collector, "ann@exa", 7);
  CollectEmails(collector, "mple.com", 8);
  EXPECT_EQ(Held(collector), (Strings{"joe@example.co"}));
}

TEST(CollectEmails, DisabledCollectorTakesNothing) {
  EmailCollector collector(false);
  CollectEmails(collector, "joe@example.com", 15);
  EXPECT_EQ(collector.count, 0);
  EXPECT_EQ(collector.addresses.Count(), 0);
}

TEST(CollectEmails, StopsAtTenThousandAddresses) {
  EmailCollector collector(true);
  std::string text;
  for (int i = 0; i < kMaxEmailAddresses; ++i) text += "u" + std::to_string(i) + "@example.com ";
  CollectEmails(collector, text.data(), text.size());
  ASSERT_EQ(collector.count, kMaxEmailAddresses);

  // One address is already held and the other is new. The new one would sort ahead of the "u"
  // addresses, so its absence shows that a full list gives up no entry for it.
  const std::string more = "u0@example.com first@example.com";
  CollectEmails(collector, more.data(), more.size());
  EXPECT_EQ(collector.count, kMaxEmailAddresses);
  EXPECT_EQ(collector.addresses.Count(), kMaxEmailAddresses);
  EXPECT_EQ(collector.addresses.IndexOf("first@example.com"), -1);
}

}  // namespace
}  // namespace qvl
