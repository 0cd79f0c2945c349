// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_fakes.h"
#include "pages/tag_attributes.h"

namespace qvl {
namespace {

using testing_support::PageSetup;

TEST(ClassifyLinkTag, TheLinkTagTable) {
  struct Case {
    const char* name;
    const char* rest;
    LinkKind kind;
    const char* link;
    const char* attribute;
  } cases[] = {
      {"a", " href=x.htm", LinkKind::Link, "x.htm", "HREF"},
      {"/A", " href=x.htm", LinkKind::None, "", ""},
      {"FORM", " method=post action=\"p.cgi\"", LinkKind::Form, "p.cgi", "ACTION"},
      {"IsIndex", " action=s", LinkKind::Form, "s", "ACTION"},
      {"IMG", " lowsrc=lo.gif src=hi.gif", LinkKind::Link, "hi.gif", "SRC"},
      {"IMG", " usemap=#m lowsrc=lo.gif", LinkKind::Link, "lo.gif", "LOWSRC"},
      {"IMG", " usemap=#m", LinkKind::Link, "#m", "USEMAP"},
      {"IMG", " alt=x", LinkKind::Link, "", ""},
      {"APPLET", " code=A.class codebase=cls/", LinkKind::Link, "cls/", "CODEBASE"},
      {"APPLET", " archive=a.jar code=A.class", LinkKind::Link, "A.class", "CODE"},
      {"EMBED", " pluginspage=p.htm src=s.mid", LinkKind::Link, "s.mid", "SRC"},
      {"OBJECT", " usemap=#m data=d.swf", LinkKind::Link, "d.swf", "DATA"},
      {"td", " background=bg.gif", LinkKind::Link, "bg.gif", "BACKGROUND"},
      {"LINK", " rel=stylesheet href=s.css", LinkKind::Link, "s.css", "HREF"},
      {"META", " http-equiv=refresh content=\"0; URL=n.htm\"", LinkKind::None, "", ""},
      {"P", " href=x.htm", LinkKind::None, "", ""},
      {"source", " srcset=a.webp src=a.mp4", LinkKind::Link, "a.mp4", "SRC"},
      {"VIDEO", " poster=p.jpg src=v.webm", LinkKind::Link, "v.webm", "SRC"},
      {"audio", " src=a.ogg", LinkKind::Link, "a.ogg", "SRC"},
      {"track", " kind=captions src=c.vtt", LinkKind::Link, "c.vtt", "SRC"},
      {"image", " xlink:href=i.svg", LinkKind::Link, "i.svg", "XLINK:HREF"},
      {"use", " href=\"icons.svg#star\"", LinkKind::Link, "icons.svg#star", "HREF"},
  };
  for (const auto& c : cases) {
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
       "a href='say%22hi%22.htm' OLDREF='say\"hi\".htm'"},
      // OLDREF keeps the value as the page has it; the local link is the
      // encoded form of the stored name.
      {"http://h/a.htm", TStorageMode::smShort, "a href=\"caf&#xE9; cr&egrave;me.htm\"",
       "a href=\"caf%C3%A9%20cr%C3%A8me.htm\" OLDREF=\"caf&#xE9; cr&egrave;me.htm\""},
      {"http://h/a.htm", TStorageMode::smShort, "a href=page.asp?id=3&amp;p=2",
       "a href=page.asp OLDREF=\"page.asp?id=3&amp;p=2\""},
      {"http://h/d/a.htm", TStorageMode::smLong, "a href=\" ..\\sub\\b.htm\n\"",
       "a href=\"../sub/b.htm\" OLDREF=\" ..\\sub\\b.htm\n\""},
      {"http://h/d/a.htm", TStorageMode::smShort, "META HTTP-EQUIV=refresh CONTENT=\"0; url=target.htm\"",
       "META HTTP-EQUIV=refresh CONTENT=\"0; url=target.htm\" OLDREF=\"target.htm\""},
      // OLDREF goes before the "/" of a self-closing tag, not after it.
      {"http://h/a.htm", TStorageMode::smShort, "link href=\"f5.html\" /",
       "link href=\"f5.html\" OLDREF=\"f5.html\" /"},
      {"http://h/a.htm", TStorageMode::smShort, "a href='b.htm'/", "a href='b.htm' OLDREF=\"b.htm\"/"},
      // After an unquoted value the "/" is part of the value.
      {"http://h/a.htm", TStorageMode::smShort, "a href=d/", "a href=index.htm OLDREF=\"d/\""},
      // A GET form to a page opens the stored page with its fields.
      {"http://h/a.htm", TStorageMode::smShort, "form action=\"search.html\" class=s",
       "form action=\"search.html\" class=s OLDREF=\"search.html\""},
      {"http://h/d/a.htm", TStorageMode::smShort, "FORM METHOD=Get ACTION=/find",
       "FORM METHOD=Get ACTION=find OLDREF=\"/find\""},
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
  struct Case {
    const char* what;
    const char* tag;
    const char* written;
  } cases[] = {
      {"other server", "A HREF=\"http://other/x.htm\"", "A HREF=\"http://other/x.htm\""},
      {"class not wanted", "A HREF=../x.zip", "A HREF=http://h/x.zip"},
      {"form action", "FORM ACTION=\"cgi/post\" METHOD=post",
       "FORM ACTION=\"http://h/cgi/post\" METHOD=post"},
      {"a GET form to a file that is no page", "form action=x.zip", "form action=http://h/x.zip"},
      {"a dialog form", "form method=dialog action=s.htm", "form method=dialog action=http://h/s.htm"},
      {"an old search box", "ISINDEX ACTION=s.htm", "ISINDEX ACTION=http://h/s.htm"},
      {"an old OLDREF stays", "A HREF=x.zip OLDREF=\"y.zip\"", "A HREF=http://h/y.zip OLDREF=\"y.zip\""},
      {"a \":\" in the query", "a href=\"q.cgi?t=a:b\"", "a href=\"http://h/q.cgi?t=a:b\""},
      // The address is written as an attribute holds it, and reads back the same.
      {"references in the query", "A HREF=\"../x.zip?a=1&amp;b='2'\"",
       "A HREF=\"http://h/x.zip?a=1&amp;b=&#39;2&#39;\""},
      {"written once already", "A HREF=\"http://h/x.zip?a=1&amp;b=&#39;2&#39;\"",
       "A HREF=\"http://h/x.zip?a=1&amp;b=&#39;2&#39;\""},
  };
  for (const auto& c : cases) {
    PageSetup setup;
    EXPECT_EQ(setup.Handle(c.tag), c.written) << c.what;
    EXPECT_TRUE(setup.registry.pushes.empty()) << c.what;
  }
}

TEST(HandleTag, OtherSchemesAndTagsWithoutLinksAreWrittenUnchanged) {
  const char* tags[] = {
      "A HREF=\"mailto:x@h.example\"",
      "A HREF=\"javascript:go('a.htm')\"",
      "A HREF=\"ftp://h/f.zip\"",
      "a href=\" javascript:go()\"",
      "A HREF=\"File:Foo.htm\"",  // letters before the first ":" are a scheme
      // A place in this page stays in the page.
      "A HREF=\"#top\"",
      "a href='#'",
      "A HREF=\"&#35;x\"",
      "A HREF=\" \"",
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

// The BASE changes how later links resolve, but the stored copy must not
// send a browser's local links back to the web: its HREF becomes OLDBASE,
// which an update reads back.
TEST(HandleTag, ABaseResolvesLaterLinksAndIsNeutralisedInTheCopy) {
  PageSetup setup("http://h/a.htm", TStorageMode::smLong);
  setup.Entry().External = 1;
  struct Step {
    const char* tag;
    const char* written;
  } steps[] = {
      {"BASE HREF=\"docs/\"", "BASE OLDBASE=\"docs/\""},
      {"A HREF=b.htm", "A HREF=docs/b.htm OLDREF=\"b.htm\""},
      {"base target=_top href=\"http://other/d/\"", "base target=_top OLDBASE=\"http://other/d/\""},
      {"A HREF=c.htm", "A HREF=../other/d/c.htm OLDREF=\"c.htm\""},
      {"BASE HREF=\"mailto:x@h.example\"", "BASE OLDBASE=\"mailto:x@h.example\""},
      {"A HREF=e.htm", "A HREF=e.htm OLDREF=\"e.htm\""},
      {"BASE HREF target=_self", "BASE HREF target=_self"},
      // Nothing but the address counts on a BASE: a lazy image's attribute
      // there stays as it came (it was escaped again at every update).
      {"base data-bg=%98y style=\"background:url(s.png)\"",
       "base data-bg=%98y style=\"background:url(s.png)\""},
  };
  for (const Step& step : steps) EXPECT_EQ(setup.Handle(step.tag), step.written) << step.tag;
  ASSERT_EQ(setup.registry.pushes.size(), 3u);
  EXPECT_EQ(setup.registry.pushes[0].url, "http://h/docs/b.htm");
  EXPECT_EQ(setup.registry.pushes[1].url, "http://other/d/c.htm");
  EXPECT_EQ(setup.registry.pushes[2].url, "http://h/e.htm");

  // The update reads the stored copy: the same addresses, the same text.
  PageSetup update("http://h/a.htm", TStorageMode::smLong);
  update.Entry().External = 1;
  update.registry.names = setup.registry.names;
  for (const Step& step : steps) {
    const std::string stored = update.Handle(step.written);
    EXPECT_EQ(stored, step.written) << "second run";
  }
}

// The refresh CONTENT keeps only the address a browser goes to; the old
// value goes to OLDREF like every tag's, and an older copy's OLDREF inside
// CONTENT is still read back and moved out.
TEST(HandleTag, MetaRefreshKeepsOnlyTheNewAddressInContent) {
  struct Case {
    bool follow;
    const char* tag;
    const char* written;
  } cases[] = {
      {true, "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=../next.htm\"",
       "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=next.htm\" OLDREF=\"../next.htm\""},
      {true, "meta http-equiv=Refresh content='5,url = \"../next.htm\"'",
       "meta http-equiv=Refresh content='5,url = \"next.htm\"' OLDREF=\"../next.htm\""},
      {true, "META HTTP-EQUIV=refresh CONTENT=\"3; ../next.htm?a=1&amp;b=2\"",
       "META HTTP-EQUIV=refresh CONTENT=\"3; next.htm\" OLDREF=\"../next.htm?a=1&amp;b=2\""},
      // As an older copy stored it.
      {true, "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=next.htm; OLDREF=../next.htm\"",
       "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=next.htm\" OLDREF=\"../next.htm\""},
      {false, "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=../next.htm\"",
       "META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=http://h/next.htm\""},
      {true, "META NAME=\"refresh\" CONTENT=\"0; URL=../next.htm\"",
       "META NAME=\"refresh\" CONTENT=\"0; URL=../next.htm\""},
      {true, "META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"",
       "META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\""},
      {true, "META HTTP-EQUIV=refresh CONTENT=30", "META HTTP-EQUIV=refresh CONTENT=30"},
      // The delay must end in a blank, ";" or ",".
      {true, "META HTTP-EQUIV=refresh CONTENT=\"0x.htm\"", "META HTTP-EQUIV=refresh CONTENT=\"0x.htm\""},
      {true, "META HTTP-EQUIV=refresh CONTENT=\"0 ../x.htm\"",
       "META HTTP-EQUIV=refresh CONTENT=\"0 x.htm\" OLDREF=\"../x.htm\""},
  };
  for (const auto& c : cases) {
    PageSetup setup("http://h/d/p.htm", TStorageMode::smShort);
    setup.context.followLinks = c.follow;
    const std::string first = setup.Handle(c.tag);
    EXPECT_EQ(first, c.written);
    EXPECT_EQ(setup.Handle(first), c.written) << "second run";
  }
}

// Link values as a browser reads them, before they are resolved.
TEST(HandleTag, LinksAreReadAsABrowserReadsThem) {
  struct Case {
    const char* tag;
    const char* fetched;
  } cases[] = {
      {"A HREF=\"x.htm?a=1&amp;b=2&#38;c=&#x33;\"", "http://h/x.htm?a=1&b=2&c=3"},
      {"A HREF=\" \t b.htm \r\n\"", "http://h/b.htm"},
      {"A HREF=\"sub/\nb\t.htm\"", "http://h/sub/b.htm"},
      {"A HREF=\"my page.htm\"", "http://h/my%20page.htm"},
      {"A HREF=page.asp?id=3", "http://h/page.asp?id=3"},
      {"A HREF=\"/wiki/File:Foo.htm\"", "http://h/wiki/File:Foo.htm"},
      {"A HREF=\"clock.htm?t=12:30\"", "http://h/clock.htm?t=12:30"},
      {"A HREF=\"sub\\b.htm?q=a\\b\"", "http://h/sub/b.htm?q=a\\b"},
      {"A HREF=\"\\\\h\\x.htm\"", "http://h/x.htm"},
      {"A HREF=\"caf&#233;.htm\"", "http://h/caf%C3%A9.htm"},
      {"A HREF=\"caf\xC3\xA9.htm\"", "http://h/caf%C3%A9.htm"},
      {"A HREF=\"x.htm?a&unknown;\"", "http://h/x.htm?a&unknown;"},
  };
  for (const auto& c : cases) {
    PageSetup setup;
    setup.Handle(c.tag);
    ASSERT_EQ(setup.registry.pushes.size(), 1u) << c.tag;
    EXPECT_EQ(setup.registry.pushes[0].url, c.fetched) << c.tag;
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

// A lazy image's source is an image whatever its address looks like: it
// comes with the images even when the entry takes no other files, and is
// stored as a file, not scanned as a page. A frame's stays a page.
TEST(HandleTag, ALazyImageIsFetchedAsAnImage) {
  PageSetup setup("http://h/a.htm", TStorageMode::smShort);
  setup.Entry().Other = 0;
  (void)setup.Handle("img data-src=\"img.php?id=1\" data-srcset=\"pic?id=3 2x\"");
  (void)setup.Handle("div data-bg=\"bg.cgi\"");
  (void)setup.Handle("iframe data-src=\"frame?id=4\"");
  (void)setup.Handle("a href=\"x.bin\"");
  ASSERT_EQ(setup.registry.pushes.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(setup.registry.pushes[i].notHtml) << setup.registry.pushes[i].url;
  EXPECT_EQ(setup.registry.pushes[3].url, "http://h/frame?id=4");
  EXPECT_FALSE(setup.registry.pushes[3].notHtml);
}

TEST(HandleTag, TodaysMarkupBesidesTheTableLink) {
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
      // Lazy images: the page's script swaps the real source in from a data
      // attribute, so that one must name the local file too.
      {"lazy image with a placeholder src",
       "img src=\"data:image/gif;base64,R0lGOD\" data-src=\"img/big.jpg\" data-srcset=\"img/big.jpg 1x, "
       "img/b2.jpg 2x\"",
       "img src=\"data:image/gif;base64,R0lGOD\" data-src=\"big.jpg\" data-srcset=\"big.jpg 1x, b2.jpg 2x\" "
       "OLDDATA-SRC=\"img/big.jpg\" OLDDATA-SRCSET=\"img/big.jpg 1x, img/b2.jpg 2x\"",
       {"http://h/img/big.jpg", "http://h/img/b2.jpg"}},
      {"lazy image of another script, beside its src",
       "img src=s.gif data-original=o.png data-lazy-src=l.png /",
       "img src=s.gif data-original=o.png data-lazy-src=l.png OLDREF=\"s.gif\" OLDDATA-ORIGINAL=\"o.png\" "
       "OLDDATA-LAZY-SRC=\"l.png\" /",
       {"http://h/o.png", "http://h/l.png", "http://h/s.gif"}},
      {"lazy frame",
       "iframe data-src=\"f/x.htm\"",
       "iframe data-src=\"x.htm\" OLDDATA-SRC=\"f/x.htm\"",
       {"http://h/f/x.htm"}},
      {"lazy background on any element",
       "div class=hero data-bg=\"bg/hero.jpg\"",
       "div class=hero data-bg=\"hero.jpg\" OLDDATA-BG=\"bg/hero.jpg\"",
       {"http://h/bg/hero.jpg"}},
      {"data-src on an element without lazy images is data",
       "div data-src=\"x.png\"",
       "div data-src=\"x.png\"",
       {}},
      {"svg use",
       "use href=\"img/icons.svg#star\"",
       "use href=\"icons.svg#star\" OLDREF=\"img/icons.svg#star\"",
       {"http://h/img/icons.svg"}},
  };
  for (const auto& c : cases) {
    PageSetup setup("http://h/a.htm", TStorageMode::smShort);
    setup.Entry().Video = 1;
    const std::string stored = setup.Handle(c.tag);
    EXPECT_EQ(stored, c.stored) << c.what;
    std::vector<std::string> queued;
    for (const auto& push : setup.registry.pushes) queued.push_back(push.url);
    EXPECT_EQ(queued, c.queued) << c.what;
    // The update finds the same links and writes the same tag.
    EXPECT_EQ(setup.Handle(stored), c.stored) << c.what;
    EXPECT_EQ(setup.registry.pushes.size(), c.queued.size()) << c.what;
  }
}

}  // namespace
}  // namespace qvl
