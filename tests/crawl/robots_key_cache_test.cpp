// SPDX-License-Identifier: GPL-3.0-or-later
// The kept robots.txt key is the one RobotsKeyOf gives for every address,
// whatever came before it.
#include <gtest/gtest.h>

#include "crawl/polite_gate.h"
#include "crawl/polite_state.h"

namespace qvl {
namespace {

TEST(RobotsKeyCache, GivesEachAddressItsOwnSitesKey) {
  // In this order: each one follows an address that shares some of its text.
  const char* const addresses[] = {
      "http://h.example/a.htm",
      "http://h.example/b/c.htm?x=1",
      "http://h.example:8080/a.htm",
      "http://H.Example/a.htm",
      "https://h.example/a.htm",
      "http://user@h.example/a.htm",
      "http://h.example?q",
      "http://h.example#top",
      "http://h.example",
      "http://h.example.org/",
      "not an address",
      "http://h.example/a.htm",
  };
  RobotsKeyCache cache;
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(cache.Of(address), RobotsKeyOf(address));
  }
}

}  // namespace
}  // namespace qvl
