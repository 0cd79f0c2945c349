// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/link_filter.h"
#include "pages/list_tokenizer.h"

namespace qvl {
namespace {

std::vector<std::string> Tokens(const char* list, char separator) {
  ListTokenizer tokenizer(list, separator);
  std::vector<std::string> tokens;
  char token[ListTokenizer::kTokenSize];
  while (tokenizer.NextListToken(token)) tokens.emplace_back(token);
  return tokens;
}

using Strings = std::vector<std::string>;

TEST(ListTokenizer, CutsMasksAndItems) {
  struct Case {
    const char* list;
    char separator;
    Strings tokens;
  } cases[] = {
      {"*.gif  *.jpg", ' ', {"*.gif", "*.jpg"}},
      {"  \t\r\n ", ' ', {}},
      {"", ' ', {}},
      // Only a space separates a plain mask; leading white space of any kind is skipped.
      {"\t*.gif\t*.jpg x", ' ', {"*.gif\t*.jpg", "x"}},
      // Quotes allow blanks; a doubled quote stands for one; the other quote is plain.
      {"\"a b\" 'it''s' \"say \"\"hi\"\"\" 'x\"y'", ' ', {"a b", "it's", "say \"hi\"", "x\"y"}},
      {"\"\" x", ' ', {"", "x"}},
      {"'open to the end", ' ', {"open to the end"}},
      // A mask beginning with a digit is the digit run; the next character is dropped.
      {"2000*.htm", ' ', {"2000", ".htm"}},
      {"12 34", ' ', {"12", "34"}},
      {"7", ' ', {"7"}},
      {"htm;html; asp ;;", ';', {"htm", "html", "asp ", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.list, c.separator), c.tokens) << c.list;
}

TEST(ListTokenizer, ReadsOnlyTheFirst255Characters) {
  std::string list(250, 'a');
  list += " bcdefgh";  // the token after the blank is cut to "bcde"
  EXPECT_EQ(Tokens(list.c_str(), ' '), (Strings{std::string(250, 'a'), "bcde"}));

  const std::string quoted = "'" + std::string(400, 'q') + "'";
  const Strings tokens = Tokens(quoted.c_str(), ' ');
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0], std::string(254, 'q'));
}

TEST(MatchMask, WildcardsAndCaseRules) {
  struct Case {
    const char* text;
    const char* mask;
    bool matches;
  } cases[] = {
      {"http://h/a.gif", "*.gif", true},
      {"http://h/a.GIF", "*.gif", false},    // the run after a star is exact
      {"HTTP://H/x/y", "http://h/*", true},  // plain characters ignore case
      {"http://h/p.htm#top", "*.htm", false},
      {"http://h/images/a.gif", "images/*", false},  // whole address, scheme included
      {"http://h/images/a.gif", "*/images/*", true},
      {"http://h/x/y.gif", "http://h/*/*.gif", true},
      {"http://h/ab", "http://h/a?", true},
      {"http://h/a", "http://h/a?", false},     // "?" fails at the end of the text
      {"http://h/abc", "http://h/ab", false},   // the text must be used up
      {"http://h/abc", "http://h/abc*", true},  // a final star matches nothing too
      {"", "*", true},
      {"", "?", false},
      {"http://h/a", "", false},
      {"", "", false},
      {"http://h/abc", "*?c", false},  // a star before "?" never matches
      {"http://h/abc", "**", false},
      {"http://h/abc", "http://h/**", false},
      // Only the first occurrence of a run is tried.
      {"http://h/a.htm.htm", "*.htm", false},
      {"http://h/a.htm/b.htm", "*.htm*", true},
      {"http://h/aXbXc", "*X?X*", true},
      {"http://h/axc", "*X*", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchMask(c.text, c.mask), c.matches) << c.mask << " on " << c.text;
  }
}

TEST(MatchMask, LongInputsStayCheap) {
  // A backtracking matcher would take exponential time here.
  const std::string text(20000, 'a');
  std::string mask;
  for (int i = 0; i < 200; ++i) mask += "*a";
  mask += "*b";
  EXPECT_FALSE(MatchMask(text.c_str(), mask.c_str()));
  EXPECT_TRUE(MatchMask(text.c_str(), (mask.substr(0, mask.size() - 2) + "*").c_str()));
}

TEST(MatchMaskList, AnyMaskOfTheList) {
  struct Case {
    const char* address;
    const char* list;
    bool matches;
  } cases[] = {
      {"http://h/a.jpg", "*.gif  *.jpg", true},
      {"http://h/a.png", "*.gif  *.jpg", false},
      {"http://h/my page.htm", "\"*/my page.htm\"", true},
      {"http://h/my page.htm", "*/my page.htm", false},  // unquoted, two masks
      {"http://h/2000x.htm", "2000*.htm", false},        // masks "2000" and ".htm"
      {"http://h/a.gif", "", false},
      {"http://h/a.gif", "   ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchMaskList(c.address, c.list), c.matches) << c.list << " on " << c.address;
  }
}

TEST(InExtensionList, TrimmedItemsIgnoringCase) {
  EXPECT_TRUE(InExtensionList(" htm ; HTML ;", "html"));
  EXPECT_TRUE(InExtensionList("gif;jpg;", "JPG"));
  EXPECT_FALSE(InExtensionList("gif;jpg;", "jp"));
  EXPECT_FALSE(InExtensionList("gif;jpg;", "jpgx"));
}

}  // namespace
}  // namespace qvl
