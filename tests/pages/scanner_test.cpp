// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "page_fakes.h"
#include "pages/html_scanner.h"
#include "pages/stylesheet_links.h"
#include "platform/file_dates.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::FileScanSetup;
using testing_support::ReadWholeFile;
using testing_support::ScratchDir;

// One page scanned from a file in a scratch directory into another file.
struct ScanSetup : FileScanSetup {
  explicit ScanSetup(const std::string& page) : FileScanSetup(page, "http://h/a.htm") {
    context.cancel = &cancel;
    context.followLinks = false;  // links become absolute addresses
  }

  std::string Scan() {
    EXPECT_TRUE(ScanPage(context));
    return ReadWholeFile(outputPath);
  }

  CancelFlag cancel;
};

// With no tag to rewrite, the bytes must match exactly, "&" and "\r\n" included. The date is set
// on the input before the scan and must turn up on the output.
TEST(ScanPage, APageWithoutTagsIsCopiedWithItsDate) {
  std::string page;
  for (int i = 0; page.size() < 10000; ++i) page += "line " + std::to_string(i) + " & more\r\n";
  ScanSetup setup(page);
  const DateStamp date{.day = 3, .month = 2, .year = 2001, .hour = 4, .minute = 5, .second = 6};
  ASSERT_TRUE(SetFileDate(setup.inputPath.c_str(), date));
  EXPECT_EQ(setup.Scan(), page);
  DateStamp stored;
  ASSERT_TRUE(GetFileDate(setup.outputPath.c_str(), &stored));
  EXPECT_EQ(stored, date);
  EXPECT_STREQ(setup.title, "");
}

TEST(ScanPage, CutsTextAndTagsTheWayTheRewriterSeesThem) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string page;
    std::string stored;
  } cases[] = {
      {"plain tag", "x<a href=b.htm>y</a>z", "x<a href=http://h/b.htm>y</a>z"},
      {"\"<\" inside a tag starts a new one", "<a x <a href=\"b.htm\">", "<a x <a href=\"http://h/b.htm\">"},
      // A quoted value holds ">" and "<" as a browser reads it.
      {"\">\" in a quoted value", "<a href=\"b>c.zip\">", "<a href=\"http://h/b%3Ec.zip\">"},
      {"\"<\" in a quoted value", "<a title='a<b' href=\"x.zip\">t",
       "<a title='a<b' href=\"http://h/x.zip\">t"},
      {"a quote inside an unquoted value", "<a href=x'y.zip title=\">\">",
       "<a href=\"http://h/x&#39;y.zip\" title=\">\">"},
      {"comment opener not followed by a blank", "<!--a href=b.htm>", "<!--a href=b.htm>"},
      {"page ends inside a tag", "t<a href=\"b.htm\"", "t<a href=\"b.htm\""},
      {"empty tag", "<>", "<>"},
      {"zero byte inside a tag", "<a\0 href=b.htm>"s, "<a\0 href=b.htm>"s},
  };
  for (const auto& c : cases) {
    ScanSetup setup(c.page);
    EXPECT_EQ(setup.Scan(), c.stored) << c.what;
  }
}

// What a browser reads as plain text is copied byte for byte and queues
// nothing; the tags after it are tags again.
TEST(ScanPage, ScriptsCommentsAndTextElementsAreLeftAsTheyAre) {
  const std::string after = "<a href=b.htm>";
  const std::string afterStored = "<a href=b.htm OLDREF=\"b.htm\">";
  struct Case {
    const char* what;
    std::string content;  // left as it is
  } cases[] = {
      {"script building a link", "<script>d.write('<a href=\"' + x + '\">');</script>"},
      {"script with attributes, end tag in capitals",
       "<script type=\"text/javascript\">if (a<b && c>d) f(`${g}.htm`)</SCRIPT >"},
      {"escaped end tag inside a string", "<script>s = '<\\/script><img src=i.gif>';</script>"},
      {"a longer name is no end tag", "<script>s = '</scripts><img src=i.gif>';</script>"},
      {"JSON data", "<script type=application/json>{\"u\":\"<a href=\\\"x.htm\\\">\"}</script>"},
      {"comment", "<!-- <img src=i.gif> <a href=c.htm> -->"},
      {"comment holding dashes", "<!-- a -- <img src=i.gif> --->"},
      {"empty comment", "<!---->"},
      {"shortest comment", "<!-->"},
      {"template", "<template><img src=i.gif></template>"},
      {"textarea", "<textarea name=t><a href=c.htm></textarea>"},
      {"xmp", "<xmp><a href=c.htm></xmp>"},
      {"noframes", "<NOFRAMES><a href=c.htm></noframes>"},
  };
  for (const auto& c : cases) {
    ScanSetup setup(c.content + after);
    setup.context.followLinks = true;
    EXPECT_EQ(setup.Scan(), c.content + afterStored) << c.what;
    ASSERT_EQ(setup.registry.pushes.size(), 1u) << c.what;
    EXPECT_EQ(setup.registry.pushes[0].url, "http://h/b.htm") << c.what;
  }
}

TEST(ScanPage, RawContentEndsWhereTheBrowserEndsIt) {
  struct Case {
    const char* what;
    std::string page;
    std::string stored;
    std::size_t pushes;
  } cases[] = {
      // A browser ends the script at the first "</script", string or not.
      {"end tag inside a string", "<script>s='</script><img src=i.gif>';</script>",
       "<script>s='</script><img src=i.gif OLDREF=\"i.gif\">';</script>", 1},
      {"plaintext runs to the end", "<plaintext><img src=i.gif></plaintext><img src=j.gif>",
       "<plaintext><img src=i.gif></plaintext><img src=j.gif>", 0},
      {"page ends inside a script", "<script><img src=i.gif></scr", "<script><img src=i.gif></scr", 0},
      {"script src is fetched, its content is not", "<script src=s.js><img src=i.gif></script>",
       "<script src=s.js OLDREF=\"s.js\"><img src=i.gif></script>", 1},
      {"a style sheet's links are its own", "<style>a<b{background:url(i.gif)} /* <img src=j.gif> */</style>",
       "<style>a<b{background:url(i.gif)/*OLDREF:i.gif*/} /* <img src=j.gif> */</style>", 1},
      {"self-closing script still opens one", "<script src=s.js /><img src=i.gif></script>",
       "<script src=s.js OLDREF=\"s.js\" /><img src=i.gif></script>", 1},
  };
  for (const auto& c : cases) {
    ScanSetup setup(c.page);
    setup.context.followLinks = true;
    EXPECT_EQ(setup.Scan(), c.stored) << c.what;
    EXPECT_EQ(setup.registry.pushes.size(), c.pushes) << c.what;
  }
}

// A srcdoc is a page of its own: its links are fetched and rewritten, and it
// goes back into the attribute escaped.
TEST(ScanPage, AFramesSrcdocIsScannedAsAPage) {
  ScanSetup setup(
      "<iframe title=t srcdoc=\"<p>x</p><img src=&quot;i/a.gif&quot;><script>'<a href=s>'</script>\" "
      "src=f.htm></iframe>");
  setup.context.followLinks = true;
  EXPECT_EQ(setup.Scan(),
            "<iframe title=t srcdoc=\"&lt;p&gt;x&lt;/p&gt;&lt;img src=&quot;a.gif&quot; "
            "OLDREF=&quot;i/a.gif&quot;&gt;"
            "&lt;script&gt;&#39;&lt;a href=s&gt;&#39;&lt;/script&gt;\" src=f.htm OLDREF=\"f.htm\"></iframe>");
  std::vector<std::string> queued;
  for (const auto& push : setup.registry.pushes) queued.push_back(push.url);
  EXPECT_EQ(queued, (std::vector<std::string>{"http://h/i/a.gif", "http://h/f.htm"}));
}

// A srcdoc longer than an ordinary attribute value is scanned whole, not cut.
TEST(ScanPage, ALongSrcdocIsKeptWhole) {
  const std::string text(3000, 'x');
  ScanSetup setup("<iframe srcdoc=\"<p>" + text + "</p><img src=a.gif>\"></iframe>");
  setup.context.followLinks = true;
  EXPECT_EQ(setup.Scan(), "<iframe srcdoc=\"&lt;p&gt;" + text +
                              "&lt;/p&gt;&lt;img src=a.gif OLDREF=&quot;a.gif&quot;&gt;\"></iframe>");
  ASSERT_EQ(setup.registry.pushes.size(), 1u);
  EXPECT_EQ(setup.registry.pushes[0].url, "http://h/a.gif");
}

// A long script's end tag can fall across the scanner's runs.
TEST(ScanPage, ALongScriptEndsAtItsEndTagWhereverTheRunsAreCut) {
  for (std::size_t fill : {4088u, 4090u, 4094u, 4095u, 4096u, 9000u}) {
    const std::string script = "<script>" + std::string(fill, 'x') + "<a href=c.htm></script>";
    ScanSetup setup(script + "<a href=b.htm>");
    setup.context.followLinks = true;
    EXPECT_EQ(setup.Scan(), script + "<a href=b.htm OLDREF=\"b.htm\">") << fill;
    EXPECT_EQ(setup.registry.pushes.size(), 1u) << fill;
  }
}

// An update scans the stored copy again: whatever the first scan made of a
// page, it reads back as the same tags and links, so nothing drifts.
TEST(ScanPage, AStoredCopyReadsBackUnchanged) {
  const char* pages[] = {
      "<a href=\"=>=\"\"=>",
      "<a href=a'b\"c.htm>x</a><a href=\"y.htm\" title='1>2'>",
      "<meta http-equiv=refresh content=\"0\x05../x.htm\"><meta http-equiv=refresh "
      "content='0;url=\"y.htm\"'>",
      "<base href=sub/><a href=\"#top\">t</a><a href==x.htm><a href x=\"<\" href=z.htm>",
      "<a href=\"caf&eacute; &amp; cr\\\\me.htm?a=1&amp;b=2#s p\">",
      "<iframe srcdoc='<a href=&quot;x.htm&quot;>x</a><base href=sub/><img src=y.gif>'></iframe><img "
      "src=z.gif>",
      // A repeated srcdoc takes the scanned value each time it appears.
      "<iframe srcdoc=\"&amp;;&amp;\"srcdoc=x src=y.gif srcdoc=z g srcdoc=>",
  };
  for (const char* page : pages) {
    for (const bool follow : {true, false}) {
      ScanSetup setup(page);
      setup.context.followLinks = follow;
      const std::string stored = setup.Scan();
      ScanSetup again(stored);
      again.context.followLinks = follow;
      again.registry.names = setup.registry.names;
      EXPECT_EQ(again.Scan(), stored) << page << (follow ? " (fetched)" : " (on the web)");
    }
  }
}

// Links far longer than any buffer, in a srcset, a style attribute, a
// STYLE element and a stylesheet file: each is resolved whole, queued as
// itself and pointed at its local name, and the stored copy reads back the
// same. A tag longer than the scanner holds passes whole, never cut.
TEST(ScanPage, LongLinksResolveWholeAndPointAtTheirLocalCopies) {
  const struct Case {
    const char* what;
    std::size_t length;
    std::string before, after;  // around the link, in the page as fetched
    std::string stored;         // around the original, in the stored copy
    bool stylesheet = false;
  } cases[] = {
      {"srcset", 3000, "<img srcset=\"", " 2x, s.png 1x\">",
       "<img srcset=\"pic.png 2x, s.png 1x\" OLDSRCSET=\"LINK 2x, s.png 1x\">"},
      {"style attribute", 3000, "<p style=\"background:url(", ")\">",
       "<p style=\"background:url(pic.png)/*OLDREF:LINK*/\">"},
      {"STYLE url()", 3000, "<style>b{background:url('", "')}</style>",
       "<style>b{background:url('pic.png')/*OLDREF:LINK*/}</style>"},
      {"STYLE url()", 10000, "<style>b{background:url('", "')}</style>",
       "<style>b{background:url('pic.png')/*OLDREF:LINK*/}</style>"},
      {"@import", 10000, "<style>@import \"", "\";</style>",
       "<style>@import \"pic.png\"/*OLDREF:LINK*/;</style>"},
      {"stylesheet file", 3000, "a{b:url(", ")}", "a{b:url(pic.png)/*OLDREF:LINK*/}", true},
      {"stylesheet file", 10000, "a{b:url(", ")}", "a{b:url(pic.png)/*OLDREF:LINK*/}", true},
      {"srcset in a tag beyond the scanner's", 10000, "<img srcset=\"", " 2x\">", "<img srcset=\"LINK 2x\">"},
  };
  for (const Case& c : cases) {
    const std::string link = "d/" + std::string(c.length, 'a') + "/pic.png";
    const std::string absolute = "http://h/d/" + std::string(c.length, 'a') + "/pic.png";
    const auto scan = [&c](ScanSetup& setup) {
      setup.context.followLinks = true;
      if (!c.stylesheet) return setup.Scan();
      EXPECT_TRUE(ScanStylesheet(setup.context));
      return ReadWholeFile(setup.outputPath);
    };
    ScanSetup setup(c.before + link + c.after);
    const std::string stored = scan(setup);
    std::string expected = c.stored;
    expected.replace(expected.find("LINK"), 4, link);
    EXPECT_EQ(stored, expected) << c.what << " " << c.length;
    const bool queued = !setup.registry.pushes.empty() && setup.registry.pushes[0].url == absolute;
    EXPECT_EQ(queued, stored != c.before + link + c.after) << c.what << " " << c.length;
    ScanSetup again(stored);
    again.registry.names = setup.registry.names;
    EXPECT_EQ(scan(again), stored) << c.what << " " << c.length << " read back";
  }
}

// A tag too long to be rewritten passes as it came; when it holds a link
// the log hears of it once, a long tag without one (an SVG path) is no news.
TEST(ScanPage, ATagTooLongToRewriteIsSaidWhenItHoldsALink) {
  const std::string fill(10000, 'a');
  const struct Case {
    std::string page;
    bool said;
  } cases[] = {
      {"<img srcset=\"d/" + fill + ".png 2x\">", true},
      {"<a title=\"" + fill + "\" href=b.htm>", true},
      {"<div style=\"background:url(" + fill + ")\">", true},
      {"<path d=\"" + fill + "\">", false},
  };
  for (const Case& c : cases) {
    ScanSetup setup(c.page + "<img src=i.gif>");
    setup.context.followLinks = true;
    EXPECT_EQ(setup.Scan(), c.page + "<img src=i.gif OLDREF=\"i.gif\">") << c.page.substr(0, 12);
    ASSERT_EQ(setup.registry.leftAsItIs.size(), c.said ? 1u : 0u) << c.page.substr(0, 12);
    if (c.said) {
      EXPECT_EQ(setup.registry.leftAsItIs[0], c.page.substr(1, 200));
    }
  }
}

// The rest of a tag too long to rewrite goes out as it came: a value that
// holds markup ("<img src=...>") is never taken for tags of its own, so
// the copy does not change again at every update; what the tag opens (a
// script) is still raw text.
TEST(ScanPage, TheRestOfATagTooLongToRewriteIsNeverReadAsTags) {
  const std::string fill(5000, 'a');
  const struct Case {
    const char* what;
    std::string page;
    std::string stored;
  } cases[] = {
      {"markup in a long value", "<img title=\"" + fill + " <img src=b.gif>\" alt=x><img src=i.gif>",
       "<img title=\"" + fill + " <img src=b.gif>\" alt=x><img src=i.gif OLDREF=\"i.gif\">"},
      {"a long script tag",
       "<script data-x=\"" + fill + "\">document.write('<img src=s.gif>')</script><a href=c.htm>",
       "<script data-x=\"" + fill +
           "\">document.write('<img src=s.gif>')</script><a href=c.htm OLDREF=\"c.htm\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanSetup setup(c.page);
    setup.context.followLinks = true;
    const std::string stored = setup.Scan();
    EXPECT_EQ(stored, c.stored);
    ASSERT_EQ(setup.registry.pushes.size(), 1u);
    ScanSetup again(stored);
    again.context.followLinks = true;
    again.registry.names = setup.registry.names;
    EXPECT_EQ(again.Scan(), stored) << "read back";
  }
}

TEST(ScanPage, LongRunsPassThroughUnchanged) {
  const std::string longTag = "<a href=b.htm title=\"" + std::string(5000, 't') + "\">";
  const std::string page = std::string(9000, 'x') + longTag + "end";
  ScanSetup setup(page);
  EXPECT_EQ(setup.Scan(), page);
}

// The title ends at the next tag of any kind, so <b> cuts "x<b>y" to "x", and without a following
// tag it stays empty. Inner blanks are kept, outer ones trimmed.
TEST(ScanPage, TheTitleIsTheTextAfterTheLastBareTitleTag) {
  const std::string longTitle(300, 'L');
  struct Case {
    std::string page;
    std::string title;
  } cases[] = {
      {"<html><TiTlE>\r\n  My  Page \t</title>", "My  Page"},
      {"<title>first</title><title>second</title>", "second"},
      {"<title lang=en>x</title>", ""},
      {"<title >x</title>", ""},
      {"<title>x<b>y</b></title>", "x"},
      {"<title>" + longTitle + "</title>", longTitle.substr(0, kPageTitleCapacity - 2)},
      {"<title>no end", ""},
  };
  for (const auto& c : cases) {
    ScanSetup setup(c.page);
    EXPECT_EQ(setup.Scan(), c.page);
    EXPECT_EQ(std::string(setup.title), c.title) << c.page;
  }
}

// The older copy must go too, because a cancelled scan may not leave a file that looks finished.
TEST(ScanPage, CancellingLeavesNoStoredFile) {
  ScanSetup setup(std::string(20000, 'x'));
  setup.dir.Write("a.htm", "an older copy");
  // Another thread's cancel, seen at the scanner's next check.
  setup.cancel.Set();
  EXPECT_TRUE(ScanPage(setup.context));
  EXPECT_FALSE(FileExists(setup.outputPath.c_str()));
}

TEST(ScanPage, AnOutputCutShortLeavesNoStoredFile) {
  ScanSetup setup(std::string(100000, 'x'));
  // Writes past 4096 bytes fail as on a full disk, for root as well.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const DownloadScan scanned = ScanPage(setup.context);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(scanned.read);
  EXPECT_EQ(scanned.error, EFBIG) << "the write's own reason, for the log";
  EXPECT_FALSE(FileExists(setup.outputPath.c_str())) << "a cut copy must not replace a good one";
}

TEST(ScanPage, FilesThatCannotBeOpened) {
  ScanSetup missingInput("");
  missingInput.context.inputPath = "/nonexistent/in.tmp";
  const DownloadScan unread = ScanPage(missingInput.context);
  EXPECT_FALSE(unread.read);
  EXPECT_EQ(unread.error, ENOENT);

  ScanSetup noOutput("<a href=b.htm>");
  noOutput.context.followLinks = true;
  const std::string unreachable = noOutput.dir / "missing/a.htm";
  noOutput.context.outputPath = unreachable.c_str();
  const DownloadScan unwritten = ScanPage(noOutput.context);
  EXPECT_TRUE(unwritten.read);
  EXPECT_EQ(unwritten.error, ENOENT);
  EXPECT_FALSE(FileExists(unreachable.c_str()));
  EXPECT_EQ(noOutput.registry.calls, 0);
}

TEST(ScanPage, QueuesLinksAndOffersTextAndTagsForAddresses) {
  ScanSetup setup("<A HREF=\"mailto:me@h.example\">write</A> or you@h.example<img src=i.gif>");
  setup.context.followLinks = true;
  EmailCollector emails(true);
  setup.context.emails = &emails;
  EXPECT_EQ(setup.Scan(),
            "<A HREF=\"mailto:me@h.example\">write</A> or you@h.example<img src=i.gif OLDREF=\"i.gif\">");
  // One address comes from the mailto link inside a tag, the other from the plain text. The mailto
  // link is not queued as a page, which leaves the image as the only push.
  EXPECT_EQ(emails.count, 2);
  ASSERT_EQ(setup.registry.pushes.size(), 1u);
  EXPECT_EQ(setup.registry.pushes[0].url, "http://h/i.gif");
}

}  // namespace
}  // namespace qvl
