// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/page_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "page_fakes.h"
#include "pages/html_scanner.h"
#include "pages/stylesheet_links.h"
#include "platform/file_dates.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::FileScanSetup;
using testing_support::ReadWholeFile;

// One download scanned into a file, in one call or in two steps.
struct TwoFormSetup : FileScanSetup {
  explicit TwoFormSetup(const std::string& body) : FileScanSetup(body, "http://h/d/a.htm") {
    context.emails = &emails;
    context.base = nullptr;
    context.output = nullptr;
  }

  std::string OneCall(ScanSubject subject) {
    EXPECT_TRUE(subject == ScanSubject::Page ? ScanPage(context) : ScanStylesheet(context));
    return ReadWholeFile(outputPath);
  }

  std::string TwoSteps(ScanSubject subject) {
    PageScan scan(context, subject);
    EXPECT_TRUE(scan.ReadLinks());
    links = scan.Links();
    PageLinkAnswers answers;
    RegisterPageLinks(links, registry, answers);
    EXPECT_TRUE(scan.Write(answers));
    return ReadWholeFile(outputPath);
  }

  EmailCollector emails{true};
  std::vector<PageLink> links;
};

TEST(PageScan, TwoStepsStoreWhatOneCallStores) {
  const std::string longLink = "http://h/" + std::string(1100, 'l');
  struct Case {
    const char* what;
    ScanSubject subject;
    std::string body;
  } cases[] = {
      {"links of every kind, a title and an address", ScanSubject::Page,
       "<title> T </title><a href=b.htm#x>b</a> me@h.example <img src=i.gif srcset='j.png 2x, k.png 3x'>"
       "<a href=b.htm>again</a><style>p{background:url(bg.png)}</style><p style='background:url(s.png)'>"
       "<iframe srcdoc='<img src=in.gif>' src=f.htm></iframe><base href='http://h/e/'><a href=c.htm>c</a>"},
      {"a link too long to follow whole", ScanSubject::Page,
       "<a href=\"" + longLink + "\">x</a><a href=n.htm>"},
      {"a stored copy read again", ScanSubject::Page, "<a href=\"b.htm\" OLDREF=\"q/b.htm\">b</a>"},
      {"a stylesheet", ScanSubject::Stylesheet, "@import 'x.css'; a { background: url(\"y.png\") }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoFormSetup one(c.body);
    const std::string stored = one.OneCall(c.subject);
    TwoFormSetup two(c.body);
    EXPECT_EQ(two.TwoSteps(c.subject), stored);
    EXPECT_STREQ(two.title, one.title);
    EXPECT_EQ(two.emails.count, one.emails.count);
    EXPECT_EQ(two.registry.calls, one.registry.calls);
    ASSERT_EQ(two.registry.pushes.size(), one.registry.pushes.size());
    for (std::size_t i = 0; i < one.registry.pushes.size(); ++i) {
      EXPECT_EQ(two.registry.pushes[i].url, one.registry.pushes[i].url);
      EXPECT_EQ(two.registry.pushes[i].notHtml, one.registry.pushes[i].notHtml);
    }
    DateStamp oneDate;
    DateStamp twoDate;
    ASSERT_TRUE(GetFileDate(one.outputPath.c_str(), &oneDate));
    ASSERT_TRUE(GetFileDate(two.outputPath.c_str(), &twoDate));
    EXPECT_TRUE(twoDate == oneDate) << "the copy keeps the download's date";
  }
}

TEST(PageScan, LinksComeInDocumentOrderWithWhatTheRegistryNeeds) {
  TwoFormSetup setup("<a href=b.htm>b</a><img src=i.gif><a href=\"http://h/" + std::string(1100, 'l') +
                     "\">x</a>");
  PageScan scan(setup.context, ScanSubject::Page);
  ASSERT_TRUE(scan.ReadLinks());
  ASSERT_EQ(scan.Links().size(), 3u);
  const PageLink& page = scan.Links()[0];
  EXPECT_EQ(page.address, "http://h/d/b.htm");
  EXPECT_EQ(page.level, 2);
  EXPECT_FALSE(page.notHtml);
  EXPECT_EQ(page.entryIndex, 0);
  EXPECT_EQ(scan.Links()[1].address, "http://h/d/i.gif");
  EXPECT_TRUE(scan.Links()[1].notHtml);
  EXPECT_TRUE(scan.Links()[2].leftAsItIs);
  // Reading touched neither the registry nor the stored file's content.
  EXPECT_EQ(setup.registry.calls, 0);
  EXPECT_EQ(ReadWholeFile(setup.outputPath), "");
  EXPECT_EQ(setup.emails.count, 0);
}

// What a page links to must not hang on how long the local names are: a
// srcset whose rewritten form no longer fits still hands on every
// candidate, and a tag's own link is read from the tag as the page has it,
// not from the copy whose other links grew past its size.
TEST(PageScan, TheLinksDoNotHangOnTheLocalNames) {
  std::string manyCandidates;
  for (int i = 0; i < 60; ++i)
    manyCandidates += "c" + std::to_string(i) + ".png " + std::to_string(i) + "w, ";
  const struct Case {
    const char* what;
    std::string page;
    std::size_t links;
  } cases[] = {
      {"a srcset that no longer fits",
       "<img srcset=\"" + manyCandidates + "\" src=\"main.png\"><a href=after.htm>", 62},
      {"a tag that no longer fits",
       "<img srcset=\"a.png 1x, b.png 2x, c.png 3x\" alt=\"" + std::string(3500, 'z') +
           "\" src=\"main.png\"><a href=after.htm>",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> shortNames;
    for (const std::size_t nameLength : {1u, 250u}) {
      TwoFormSetup setup(c.page);
      setup.registry.nameLength = nameLength;
      setup.OneCall(ScanSubject::Page);
      std::vector<std::string> urls;
      for (const auto& push : setup.registry.pushes) urls.push_back(push.url);
      if (nameLength == 1) shortNames = urls;
      EXPECT_EQ(urls, shortNames) << "with names of " << nameLength << " bytes";
    }
    ASSERT_EQ(shortNames.size(), c.links);
    EXPECT_EQ(shortNames[c.links - 2], "http://h/d/main.png");
    EXPECT_EQ(shortNames[c.links - 1], "http://h/d/after.htm");
  }
}

TEST(PageScan, FilesThatCannotBeOpened) {
  TwoFormSetup missingInput("");
  missingInput.context.inputPath = "/nonexistent/in.tmp";
  PageScan noInput(missingInput.context, ScanSubject::Page);
  EXPECT_FALSE(noInput.ReadLinks());
  EXPECT_EQ(noInput.Result().error, ENOENT);

  TwoFormSetup noOutput("<a href=b.htm>");
  const std::string unreachable = noOutput.dir / "missing/a.htm";
  noOutput.context.outputPath = unreachable.c_str();
  PageScan scan(noOutput.context, ScanSubject::Page);
  EXPECT_TRUE(scan.ReadLinks());
  EXPECT_TRUE(scan.Links().empty()) << "no link is handed on for a page that cannot be stored";
  EXPECT_EQ(scan.Result().error, ENOENT);
  EXPECT_TRUE(scan.Result().read);
  EXPECT_TRUE(scan.Write(PageLinkAnswers{}));
  EXPECT_FALSE(FileExists(unreachable.c_str()));
}

TEST(PageScan, AnswersThatDoNotMatchTheLinksAreRefused) {
  TwoFormSetup setup("<a href=b.htm>b</a><a href=c.htm>c</a>");
  PageScan scan(setup.context, ScanSubject::Page);
  ASSERT_TRUE(scan.ReadLinks());
  PageLinkAnswers answers;
  answers.Add(false, "", "");  // one link short
  EXPECT_FALSE(scan.Write(answers));
}

}  // namespace
}  // namespace qvl
