// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/stored_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

TEST(StoredPages, ListsStoredPagesIndentedByLevel) {
  UrlDatabase db;
  auto add = [&db](const std::string& url, UrlState state, int notHtml, int level, const char* title) {
    const int i = db.Add(url.c_str(), "x.htm");
    db.Get(i).state = state;
    db.Get(i).notHtml = static_cast<std::uint8_t>(notHtml);
    db.Get(i).level = static_cast<std::uint8_t>(level);
    db.Get(i).title = title;
  };
  add("http://h/a.htm", UrlState::Stored, 0, 1, "Home &#8212; Caf&eacute;");
  add("http://h/b.htm", UrlState::Stored, 0, 3, "");
  add("http://h/failed.htm", UrlState::Failed, 0, 2, "F");
  add("http://h/pending.htm", UrlState::Pending, 0, 2, "P");
  add("http://h/logo.gif", UrlState::Stored, 1, 2, "");
  // The address is 9 + 91 = 100 characters, with two blanks before it at level 2.
  add("http://h/" + std::string(91, 'x'), UrlState::Stored, 0, 2, "");

  const auto titles = StoredPageLines(db, true);
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0].text, "Home \xE2\x80\x94 Caf\xC3\xA9") << "shown as a browser shows the title";
  EXPECT_EQ(titles[1].text, "    http://h/b.htm") << "no title: the address, four blanks at level 3";
  EXPECT_EQ(titles[1].record, 1);
  EXPECT_EQ(titles[2].text, "  ") << "a line that would reach 99 characters holds the blanks alone";
  EXPECT_EQ(titles[2].record, 5);

  // With false the address is shown even where there is a title.
  const auto urls = StoredPageLines(db, false);
  EXPECT_EQ(urls[0].text, "http://h/a.htm");
}

}  // namespace
}  // namespace qvl
