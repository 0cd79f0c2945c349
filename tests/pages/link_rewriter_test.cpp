/*
 * Checks what becomes of the links in a page, one tag at a time. ClassifyLinkTag tells which
 * attribute holds a tag's main link. Handle resolves the links of a tag against the page, offers
 * the wanted ones to a fake registry that records them, and returns the tag as it is stored.
 * Several tests hand that result back to Handle, as an update does with a stored page: the old
 * value kept beside each local link has to be read again, giving the same text and no new queue
 * entry.
 */
#include "pages/link_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_fakes.h"
#include "pages/tag_attributes.h"

namespace qvl {
namespace {

using testing::PageSetup;

// Where a tag has several candidates, a fixed preference decides and not their order in the tag:
// IMG takes SRC, then LOWSRC, then USEMAP. The attribute comes back in capitals however the tag
// spells it. IMG with only ALT is still lkLink but has an empty link, so the kind alone does not
// prove that there is one.
TEST(ClassifyLinkTag, TheLinkTagTable) {
  struct Case {
    const char* name;
    const char* rest;
    LinkKind kind;
    const char* link;
    const char* attribute;
  } cases[] = {
      {"a", " href=x.htm", LinkKind::lkLink, "x.htm", "HREF"},
      {"/A", " href=x.htm", LinkKind::lkNone, "", ""},
      {"FORM", " method=post action=\"p.cgi\"", LinkKind::lkForm, "p.cgi", "ACTION"},
      {"IsIndex", " action=s", LinkKind::lkForm, "s", "ACTION"},
      {"IMG", " lowsrc=lo.gif src=hi.gif", LinkKind::lkLink, "hi.gif", "SRC"},
      {"IMG", " usemap=#m lowsrc=lo.gif", LinkKind::lkLink, "lo.gif", "LOWSRC"},
      {"IMG", " usemap=#m", LinkKind::lkLink, "#m", "USEMAP"},
      {"IMG", " alt=x", LinkKind::lkLink, "", ""},
      {"APPLET", " code=A.class codebase=cls/", LinkKind::lkLink, "cls/", "CODEBASE"},
      {"APPLET", " archive=a.jar code=A.class", LinkKind::lkLink, "A.class", "CODE"},
      {"EMBED", " pluginspage=p.htm src=s.mid", LinkKind::lkLink, "s.mid", "SRC"},
      {"OBJECT", " usemap=#m data=d.swf", LinkKind::lkLink, "d.swf", "DATA"},
      {"td", " background=bg.gif", LinkKind::lkLink, "bg.gif", "BACKGROUND"},
      {"LINK", " rel=stylesheet href=s.css", LinkKind::lkLink, "s.css", "HREF"},
      {"META", " http-equiv=refresh content=\"0; URL=n.htm\"", LinkKind::lkNone, "", ""},
      {"P", " href=x.htm", LinkKind::lkNone, "", ""},
      {"source", " srcset=a.webp src=a.mp4", LinkKind::lkLink, "a.mp4", "SRC"},
      {"VIDEO", " poster=p.jpg src=v.webm", LinkKind::lkLink, "v.webm", "SRC"},
      {"audio", " src=a.ogg", LinkKind::lkLink, "a.ogg", "SRC"},
      {"track", " kind=captions src=c.vtt", LinkKind::lkLink, "c.vtt", "SRC"},
      {"image", " xlink:href=i.svg", LinkKind::lkLink, "i.svg", "XLINK:HREF"},
      {"use", " href=\"icons.svg#star\"", LinkKind::lkLink, "icons.svg#star", "HREF"},
  };
  for (const auto& c : cases) {
    // Both outputs start with leftovers, so a row expecting "" fails unless the function clears
    // them, even when it returns lkNone.
    char link[kAttributeValueSize] = "stale";
    const char* attribute = "stale";
    EXPECT_EQ(ClassifyLinkTag(link, attribute, nullptr, c.name, c.rest), c.kind) << c.name << c.rest;
    EXPECT_STREQ(link, c.link) << c.name << c.rest;
    EXPECT_STREQ(attribute, c.attribute) << c.name << c.rest;
  }
}

TEST(HandleTag, FirstRunKeepsTheWebValueAndTheUpdateReadsItBack) {
  struct Case {
    const char* page;
    TStorageMode mode;
    const char* tag;
    const char* firstRun;
  } cases[] = {
      {"http://h/a.htm", TStorageMode::smLong, "A HREF=\"sub/b.htm\"",
       "A HREF=\"sub/b.htm\" OLDREF=\"sub/b.htm\""},
      {"http://h/a.htm", TStorageMode::smShort, "A HREF=\"sub/b.htm\"",
       "A HREF=\"b.htm\" OLDREF=\"sub/b.htm\""},
      {"http://h/d/a.htm", TStorageMode::smShort, "a class=x href=../b.htm",
       "a class=x href=b.htm OLDREF=\"../b.htm\""},
      // A link holding a double quote is kept in single quotes.
      {"http://h/a.htm", TStorageMode::smShort, "a href='say\"hi\".htm'",
       "a href='say\"hi\".htm' OLDREF='say\"hi\".htm'"},
  };
  for (const auto& c : cases) {
    PageSetup setup(c.page, c.mode);
    const std::string first = setup.Handle(c.tag);
    EXPECT_EQ(first, c.firstRun);
    // The next update scans the stored page again.
    EXPECT_EQ(setup.Handle(first), c.firstRun);
    ASSERT_EQ(setup.registry.pushes.size(), 1u) << c.tag;
    EXPECT_EQ(setup.registry.pushes[0].level, 2);
    EXPECT_FALSE(setup.registry.pushes[0].notHtml);
  }
}

TEST(HandleTag, ReferencesFollowTheStorageMode) {
  PageSetup longDirs("http://h/a/b/p.htm", TStorageMode::smLong);
  // The page lies two directories deep, so the path climbs twice before it enters img.
  EXPECT_EQ(longDirs.Handle("IMG SRC=\"/img/logo.gif\""),
            "IMG SRC=\"../../img/logo.gif\" OLDREF=\"/img/logo.gif\"");
  ASSERT_EQ(longDirs.registry.pushes.size(), 1u);
  EXPECT_EQ(longDirs.registry.pushes[0].url, "http://h/img/logo.gif");
  // An image is marked as not HTML, unlike the .htm links of the test above.
  EXPECT_TRUE(longDirs.registry.pushes[0].notHtml);

  PageSetup shortDirs("http://h/a/b/p.htm", TStorageMode::smShort);
  // The fragment is no part of the file name, but it is carried over to the local reference.
  EXPECT_EQ(shortDirs.Handle("IMG SRC=\"/img/logo.gif#x\""),
            "IMG SRC=\"logo.gif#x\" OLDREF=\"/img/logo.gif#x\"");
}

TEST(HandleTag, LinksThatAreNotFetchedPointAtTheWeb) {
  // The absolute address needs no OLDREF, since reading it again gives the same target. The
  // quoting of the tag is kept, so an unquoted value stays unquoted. In the last row OLDREF
  // outranks HREF: y.zip is resolved, not x.zip.
  struct Case {
    const char* what;
    const char* tag;
    const char* written;
  } cases[] = {
      {"other server", "A HREF=\"http://other/x.htm\"", "A HREF=\"http://other/x.htm\""},
      {"class not wanted", "A HREF=../x.zip", "A HREF=http://h/x.zip"},
      {"form action", "FORM ACTION=\"cgi/post\" METHOD=post",
       "FORM ACTION=\"http://h/cgi/post\" METHOD=post"},
      {"bare fragment", "A HREF=\"#top\"", "A HREF=\"http://h/a.htm#top\""},
      {"an old OLDREF stays", "A HREF=x.zip OLDREF=\"y.zip\"", "A HREF=http://h/y.zip OLDREF=\"y.zip\""},
  };
  for (const auto& c : cases) {
    PageSetup setup;
    EXPECT_EQ(setup.Handle(c.tag), c.written) << c.what;
    EXPECT_TRUE(setup.registry.pushes.empty()) << c.what;
  }
}

// These have to come back byte for byte.
TEST(HandleTag, OtherSchemesAndTagsWithoutLinksAreWrittenUnchanged) {
  const char* tags[] = {
      "A HREF=\"mailto:x@h.example\"",
      "A HREF=\"javascript:go('a.htm')\"",
      "A HREF=\"ftp://h/f.zip\"",
      "a href=\"q.cgi?t=a:b\"",  // a ":" makes the text before it a scheme
      "A NAME=top",
      "A HREF=\"\"",
      "/A HREF=x.htm",
      "P CLASS=\"x\"",
      "!DOCTYPE html",
      "",
  };
  for (const char* tag : tags) {
    PageSetup setup;
    EXPECT_EQ(setup.Handle(tag), tag);
    // Stricter than an empty push list: calls also counts addresses offered but not queued, so
    // here the registry must not even be asked.
    EXPECT_EQ(setup.registry.calls, 0) << tag;
  }
}

TEST(HandleTag, AtTheLastLevelNothingIsQueued) {
  PageSetup setup;
  // Turning followLinks off affects images as well as pages: both are written with their web
  // address, and the registry is not consulted.
  setup.context.followLinks = false;
  EXPECT_EQ(setup.Handle("A HREF=\"b.htm\""), "A HREF=\"http://h/b.htm\"");
  EXPECT_EQ(setup.Handle("IMG SRC=i.gif"), "IMG SRC=http://h/i.gif");
  EXPECT_EQ(setup.registry.calls, 0);
}

TEST(HandleTag, ALinkThatCannotBeRecordedPointsAtTheWeb) {
  PageSetup setup;
  // The local name is written only once the registry has taken the link. After a refusal the web
  // address is used, so the stored page does not refer to a copy that was not queued.
  setup.registry.refuse = true;
  EXPECT_EQ(setup.Handle("A HREF=\"b.htm\""), "A HREF=\"http://h/b.htm\"");
}

TEST(HandleTag, AnHttpBaseChangesTheLaterLinksOfThePage) {
  PageSetup setup;
  // Without External the link below the second BASE would be turned away as belonging to another
  // server.
  setup.Entry().External = 1;
  EXPECT_EQ(setup.Handle("BASE HREF=\"/ignored/\""), "BASE HREF=\"/ignored/\"");
  EXPECT_EQ(setup.Handle("A HREF=b.htm"), "A HREF=b.htm OLDREF=\"b.htm\"");
  EXPECT_EQ(setup.Handle("BASE HREF=\"http://other/d/\""), "BASE HREF=\"http://other/d/\"");
  EXPECT_EQ(setup.Handle("A HREF=c.htm"), "A HREF=../other/c.htm OLDREF=\"c.htm\"");
  ASSERT_EQ(setup.registry.pushes.size(), 2u);
  EXPECT_EQ(setup.registry.pushes[0].url, "http://h/b.htm");
  EXPECT_EQ(setup.registry.pushes[1].url, "http://other/d/c.htm");
}

TEST(HandleTag, MetaRefreshKeepsItsOldValueInsideContent) {
  // A refresh has its link inside CONTENT, so the old value is stored there too, behind the new
  // one. It is kept even when the link points at the web, unlike the OLDREF attribute of other
  // tags. A ";" ending the old content is absorbed, and only HTTP-EQUIV makes the tag a refresh:
  // the same word in NAME changes nothing.
  struct Case {
    bool follow;
    const char* tag;
    const char* written;
  } cases[] = {
      {true, "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=../next.htm\"",
       "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=next.htm; OLDREF=../next.htm\""},
      {true, "meta http-equiv=refresh content='5;url=../next.htm;'",
       "meta http-equiv=refresh content='5;url=next.htm; OLDREF=../next.htm'"},
      {false, "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=../next.htm\"",
       "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=http://h/next.htm; OLDREF=../next.htm\""},
      {true, "META NAME=\"refresh\" CONTENT=\"0; URL=../next.htm\"",
       "META NAME=\"refresh\" CONTENT=\"0; URL=../next.htm\""},
  };
  for (const auto& c : cases) {
    PageSetup setup("http://h/d/p.htm", TStorageMode::smShort);
    setup.context.followLinks = c.follow;
    const std::string first = setup.Handle(c.tag);
    EXPECT_EQ(first, c.written);
    EXPECT_EQ(setup.Handle(first), c.written) << "second run";
  }
}

TEST(HandleTag, TheSameTargetFromTwoPagesIsQueuedOnceUnderOneName) {
  PageSetup first("http://h/a/p.htm", TStorageMode::smLong);
  EXPECT_EQ(first.Handle("IMG SRC=\"../img/x.gif\""), "IMG SRC=\"../img/x.gif\" OLDREF=\"../img/x.gif\"");
  // The second page shares the crawl's registry.
  PageSetup second("http://h/q.htm", TStorageMode::smLong);
  // Both pages now report to one registry, which belongs to first, so first has to outlive second.
  second.context.registry = &first.registry;
  second.context.page.level = 2;
  EXPECT_EQ(second.Handle("IMG SRC=\"img/x.gif\""), "IMG SRC=\"img/x.gif\" OLDREF=\"img/x.gif\"");
  EXPECT_EQ(first.registry.calls, 2);
  ASSERT_EQ(first.registry.pushes.size(), 1u);
  EXPECT_EQ(first.registry.pushes[0].level, 2);
}

TEST(HandleTag, ARedirectedPageResolvesAgainstItsFinalAddress) {
  PageSetup setup("http://h/new/p.htm", TStorageMode::smLong);
  setup.context.location.url = "http://h/old/p.htm";
  EXPECT_EQ(setup.Handle("A HREF=b.htm"), "A HREF=../new/b.htm OLDREF=\"b.htm\"");
}

TEST(HandleTag, TodaysMarkupBesidesTheTableLink) {
  // Each rewritten attribute keeps its old value in a partner of its own, OLDREF, OLDSRCSET or
  // OLDPOSTER, added at the end of the tag; a style keeps it in a CSS comment inside the value. A
  // srcset whose links stay on the web gets no partner. The a.png named in both src and srcset is
  // queued once, and #star stays in the reference but is dropped from the queued address.
  struct Case {
    const char* what;
    const char* tag;
    const char* stored;
    std::vector<std::string> queued;
  } cases[] = {
      {"every srcset candidate",
       "img src=a.png srcset=\"a.png 1x, img/b.png 2x\"",
       "img src=a.png srcset=\"a.png 1x, b.png 2x\" OLDREF=\"a.png\" OLDSRCSET=\"a.png 1x, img/b.png 2x\"",
       {"http://h/a.png", "http://h/img/b.png"}},
      {"srcset without src, widths and no blanks",
       "source srcset='s.webp 480w,m.webp, l.webp 2000w'",
       "source srcset='s.webp 480w,m.webp, l.webp 2000w' OLDSRCSET=\"s.webp 480w,m.webp, l.webp 2000w\"",
       {"http://h/s.webp", "http://h/m.webp", "http://h/l.webp"}},
      {"srcset pointing at the web",
       "img srcset=\"http://other/x.png 2x\"",
       "img srcset=\"http://other/x.png 2x\"",
       {}},
      {"poster and src",
       "video poster=p.jpg src=v/m.mp4",
       "video poster=p.jpg src=m.mp4 OLDREF=\"v/m.mp4\" OLDPOSTER=\"p.jpg\"",
       {"http://h/p.jpg", "http://h/v/m.mp4"}},
      {"style attribute",
       "div style=\"background:url('bg/x.png')\"",
       "div style=\"background:url('x.png')/*OLDREF:bg/x.png*/\"",
       {"http://h/bg/x.png"}},
      {"style beside a link",
       "a href=b.htm style=\"background:url(i.gif)\"",
       "a href=b.htm style=\"background:url(i.gif)/*OLDREF:i.gif*/\" OLDREF=\"b.htm\"",
       {"http://h/i.gif", "http://h/b.htm"}},
      {"svg use",
       "use href=\"img/icons.svg#star\"",
       "use href=\"icons.svg#star\" OLDREF=\"img/icons.svg#star\"",
       {"http://h/img/icons.svg"}},
  };
  for (const auto& c : cases) {
    PageSetup setup("http://h/a.htm", TStorageMode::smShort);
    // The .mp4 of the poster row is of the video class and would otherwise be left on the web.
    setup.Entry().Video = 1;
    const std::string stored = setup.Handle(c.tag);
    EXPECT_EQ(stored, c.stored) << c.what;
    // Compared in order, which shows that the style of a tag is handled before its link: i.gif is
    // queued ahead of b.htm.
    std::vector<std::string> queued;
    for (const auto& push : setup.registry.pushes) queued.push_back(push.url);
    EXPECT_EQ(queued, c.queued) << c.what;
    // The update finds the same links and writes the same tag.
    EXPECT_EQ(setup.Handle(stored), c.stored) << c.what;
    // The registry is still the one from the first run, so an unchanged size means that the update
    // resolved the old values and not the shortened names.
    EXPECT_EQ(setup.registry.pushes.size(), c.queued.size()) << c.what;
  }
}

}  // namespace
}  // namespace qvl
