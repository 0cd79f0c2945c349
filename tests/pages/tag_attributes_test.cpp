// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/tag_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qvl {
namespace {

std::vector<std::pair<TokenKind, std::string>> Tokens(const char* text, std::size_t size = kTokenSize) {
  std::vector<std::pair<TokenKind, std::string>> tokens;
  std::vector<char> out(size);
  std::size_t position = 0;
  char quote = 0;
  TokenKind kind;
  while ((kind = NextToken(out.data(), size, text, position, quote, kTagSingles, kAttributeBlanks)) !=
         TokenKind::End) {
    tokens.emplace_back(kind, quote == '\'' ? "'" + std::string(out.data()) : std::string(out.data()));
  }
  return tokens;
}

TEST(NextToken, CutsTheTextIntoBlanksSinglesQuotedStringsAndWords) {
  using T = std::vector<std::pair<TokenKind, std::string>>;
  EXPECT_EQ(Tokens("a =\"b c\"\f 'd'e;f"), (T{{TokenKind::Word, "a"},
                                              {TokenKind::Blank, " "},
                                              {TokenKind::Char, "="},
                                              {TokenKind::Quoted, "b c"},
                                              {TokenKind::Blank, "\f "},
                                              {TokenKind::Quoted, "'d"},
                                              {TokenKind::Word, "e;f"}}));
  EXPECT_EQ(Tokens("x=\"open"),
            (T{{TokenKind::Word, "x"}, {TokenKind::Char, "="}, {TokenKind::Quoted, "open"}}));
  EXPECT_EQ(Tokens(""), T{});
}

TEST(NextToken, ALongTokenIsCutInTheBufferButPassedWhole) {
  const std::string longValue(1500, 'v');
  const std::string text = "a=\"" + longValue + "\" b";
  const auto tokens = Tokens(text.c_str());
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[2].second, longValue.substr(0, 1024));
  EXPECT_EQ(tokens[4], std::make_pair(TokenKind::Word, std::string("b")));
}

TEST(ReadTagName, TakesOneTokenAfterBlanks) {
  char name[kTagNameSize];
  std::size_t position = 0;
  EXPECT_TRUE(ReadTagName(name, sizeof name, "\r\n /A x", position, kTagSingles, kTagNameBlanks));
  EXPECT_STREQ(name, "/A");
  // Two line-end characters, a blank and "/A" make 5, so the position rests on the blank after the
  // name, ready for reading attributes.
  EXPECT_EQ(position, 5u);

  // The buffer still holds "/A" from the call above, so the empty string shows that a failed read
  // clears it.
  position = 0;
  EXPECT_FALSE(ReadTagName(name, sizeof name, " \t", position, kTagSingles, kTagNameBlanks));
  EXPECT_STREQ(name, "");

  // Only 72 characters are kept.
  const std::string longName(80, 'N');
  position = 0;
  EXPECT_TRUE(
      ReadTagName(name, sizeof name, (longName + " x").c_str(), position, kTagSingles, kTagNameBlanks));
  EXPECT_EQ(std::string(name), longName.substr(0, 72));
}

// The name must match as a whole, stand unquoted and be followed by "=", with blanks allowed
// around it. Only the first "=" separates, so "href==x" gives "=x". The first of two equal
// attributes wins, and when none is found the caller's buffer is left alone.
TEST(GetAttribute, FindsValuesWrittenAnyWay) {
  struct Case {
    const char* name;
    const char* text;
    bool found;
    const char* value;
  } cases[] = {
      {"HREF", " href=\"x.htm\"", true, "x.htm"},
      {"HREF", " HReF = 'y z' ", true, "y z"},
      // An unquoted value runs to the next blank, "=" and ";" included.
      {"HREF", " HREF=a.asp?x=1&y=2 class=c", true, "a.asp?x=1&y=2"},
      {"HREF", " HREF=a;b", true, "a;b"},
      {"HREF", " href==x", true, "=x"},
      {"HREF", " href=x\"y'z", true, "x\"y'z"},
      {"HREF", " HREF=\"a;b=c d\"", true, "a;b=c d"},
      {"HREF", " HREF=\"\"", true, ""},
      {"HREF", " HREF=\"unclosed", true, "unclosed"},
      {"HREF", " xhref=1 href=2", true, "2"},
      {"HREF", " href=1 href=2", true, "1"},
      {"HREF", " src=x.gif", false, "unchanged"},
      {"HREF", " href", false, "unchanged"},
      {"HREF", " href x=1", false, "unchanged"},
      {"HREF", " \"href\"=x", false, "unchanged"},
      {"HREF", "", false, "unchanged"},
  };
  for (const auto& c : cases) {
    char out[kAttributeValueSize] = "unchanged";
    EXPECT_EQ(GetAttribute(out, sizeof out, c.name, c.text), c.found) << c.text;
    EXPECT_STREQ(out, c.value) << c.text;
  }
}

TEST(GetAttribute, CutsTheValueAtTheCallersCapacity) {
  // Room for three characters and the terminating zero; a cut value still counts as found.
  char out[4];
  EXPECT_TRUE(GetAttribute(out, sizeof out, "SRC", " SRC=abcdef"));
  EXPECT_STREQ(out, "abc");
}

TEST(GetAttribute, AnAttributeAfterAVeryLongValueIsStillFound) {
  const std::string text = " style=\"" + std::string(1500, 's') + "\" href=\"after.htm\"";
  char out[kAttributeValueSize] = "";
  EXPECT_TRUE(GetAttribute(out, sizeof out, "HREF", text.c_str()));
  EXPECT_STREQ(out, "after.htm");
}

// Blanks, letter case and the kind of quote survive. Unlike GetAttribute, which stops at the first
// match, this changes every attribute of that name. One without a value stays as it is, and an
// open quote is closed even on an attribute that is not being replaced.
TEST(ReplaceAttribute, KeepsEverythingButTheValue) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"A HREF=\"x.htm\" target=_top", "A HREF=\"N\" target=_top"},
      {"a href='x.htm'", "a href='N'"},
      {"A\n\tHref = x.htm ;class=c", "A\n\tHref = N ;class=c"},
      {"A HREF=a.asp?id=3 class=c", "A HREF=N class=c"},
      {"A HREF=a HREF=\"b\"", "A HREF=N HREF=\"N\""},
      {"IMG SRC=x.gif", "IMG SRC=x.gif"},
      {"A TITLE=\"HREF\" NAME=n", "A TITLE=\"HREF\" NAME=n"},
      {"A HREF=", "A HREF="},
      {"A ALT=\"unclosed", "A ALT=\"unclosed\""},
      {"A HREF=\"unclosed", "A HREF=\"N\""},
  };
  for (const auto& c : cases) {
    char out[kRewrittenTagSize];
    ReplaceAttribute(out, sizeof out, c.text, "HREF", "N");
    EXPECT_STREQ(out, c.expected) << c.text;
  }
}

TEST(RenameAttribute, RenamesTheAttributeAndKeepsItsValue) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"BASE HREF=\"http://h/d/\" target=_top", "BASE OLDBASE=\"http://h/d/\" target=_top"},
      {"base href = http://h/ TITLE=href", "base OLDBASE = http://h/ TITLE=href"},
      {"BASE TARGET=_blank", "BASE TARGET=_blank"},
      {"BASE HREF='x' HREF=y", "BASE OLDBASE='x' OLDBASE=y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenameAttribute(c.text, "HREF", "OLDBASE"), c.expected) << c.text;
  }
}

// Keeping the double quotes around a.png" would end the value one character early, so the writer
// changes to single quotes. It's.png inside double quotes needs no change.
TEST(ReplaceAttribute, AQuotedValueHoldingItsQuoteTakesTheOtherOne) {
  struct Case {
    const char* text;
    const char* value;
    const char* expected;
  } cases[] = {
      {"IMG SRCSET=\"x\" id=x", "a.png\"", "IMG SRCSET='a.png\"' id=x"},
      {"IMG SRCSET='x' id=x", "it's.png", "IMG SRCSET=\"it's.png\" id=x"},
      {"IMG SRCSET=\"x\" id=x", "it's.png", "IMG SRCSET=\"it's.png\" id=x"},
  };
  for (const auto& c : cases) {
    char out[kRewrittenTagSize];
    ReplaceAttribute(out, sizeof out, c.text, "SRCSET", c.value);
    EXPECT_STREQ(out, c.expected) << c.value;
    char back[kAttributeValueSize] = "";
    ASSERT_TRUE(GetAttribute(back, sizeof back, "SRCSET", out));
    EXPECT_STREQ(back, c.value);
  }
}

// Written bare, "a b.htm" would read back as "a". An empty value would leave "HREF= id=x", and
// since blanks may follow "=", the reader would take "id=x" as the value. A value with "=" in it
// is quoted as well, while "p.asp?id" stays bare.
TEST(ReplaceAttribute, ABareValueThatWouldNotReadBackGetsQuotes) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"a b.htm", "A HREF=\"a b.htm\" id=x"},       {"say\"hi\"", "A HREF='say\"hi\"' id=x"},
      {"p.asp?id=3", "A HREF=\"p.asp?id=3\" id=x"}, {"", "A HREF=\"\" id=x"},
      {"p.asp?id", "A HREF=p.asp?id id=x"},
  };
  for (const auto& c : cases) {
    char out[kRewrittenTagSize];
    ReplaceAttribute(out, sizeof out, "A HREF=x id=x", "HREF", c.value);
    EXPECT_STREQ(out, c.expected) << c.value;
    char back[kAttributeValueSize] = "";
    ASSERT_TRUE(GetAttribute(back, sizeof back, "HREF", out));
    EXPECT_STREQ(back, c.value);
  }
}

TEST(ReplaceAttribute, LeavesOutWholePiecesThatDoNotFit) {
  char out[12];
  // "A HREF=" is 7 characters; the 6-character value would pass the 10 kept.
  ReplaceAttribute(out, sizeof out, "A HREF=x b", "HREF", "\"long\"");
  // Copying goes on after the piece left out: 7 characters, the blank and "b" make 9, which fits.
  EXPECT_STREQ(out, "A HREF= b");
}

// A kTokenSize buffer keeps only 1024 characters of a token, so the 1500 of this untouched style
// value must reach the output without being cut to that size.
TEST(ReplaceAttribute, AVeryLongOtherValueComesOutWhole) {
  const std::string style = " style=\"" + std::string(1500, 's') + "\"";
  char out[kRewrittenTagSize];
  ReplaceAttribute(out, sizeof out, ("a" + style + " href=x").c_str(), "HREF", "y");
  EXPECT_EQ(std::string(out), "a" + style + " href=y");
}

}  // namespace
}  // namespace qvl
