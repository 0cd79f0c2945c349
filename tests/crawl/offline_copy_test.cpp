// SPDX-License-Identifier: GPL-3.0-or-later
// Whole crawls of a small site written to show how links and names go wrong
// off line: each row is a piece of markup, the request it must make, and the
// file its stored link must lead a browser to, in every storage mode and
// again after an update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "crawl_fixture.h"
#include "support/test_http_server.h"
#include "url/percent_escapes.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::ReadWholeFile;
using testing_support::Reply;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

struct Row {
  const char* id;
  const char* markup;    // on the start page, carrying id=<id>
  const char* target;    // the request the link makes
  const char* type;      // what the server declares
  const char* storedAs;  // the file's name in storage mode 1
};

// "PORT" stands for the server's port.
const Row kRows[] = {
    {"css", "<link id=css rel=stylesheet href=\"_static/theme.css?2022.1\">", "/_static/theme.css?2022.1",
     "text/css", "theme.css"},
    {"asp", "<a id=asp href=\"search.asp?q=1\">s</a>", "/search.asp?q=1", "text/html", "search.htm"},
    {"php", "<a id=php href=\"viewtopic.php?t=5\">v</a>", "/viewtopic.php?t=5", "text/html", "viewtopic.htm"},
    {"lower", "<a id=lower href=\"docs/a.htm\">a</a>", "/docs/a.htm", "text/html", "a.htm"},
    // Paths have case, scheme and host none.
    {"upper", "<a id=upper href=\"DOCS/a.htm\">A</a>", "/DOCS/a.htm", "text/html", "a0.htm"},
    {"host", "<a id=host href=\"HTTP://127.0.0.1:PORT/docs/a.htm\">A</a>", "/docs/a.htm", "text/html",
     "a.htm"},
    {"utf8", "<a id=utf8 href=\"caf%C3%A9.htm\">c</a>", "/caf%C3%A9.htm", "text/html", "caf\xC3\xA9.htm"},
    {"query", "<a id=query href=\"a%3Fb.htm\">q</a>", "/a%3Fb.htm", "text/html", "a?b.htm"},
    {"tilde", "<a id=tilde href=\"%7Euser/home.htm\">t</a>", "/%7Euser/home.htm", "text/html", "home.htm"},
    {"backslash", "<a id=backslash href=\"sub\\b.htm\">b</a>", "/sub/b.htm", "text/html", "b.htm"},
    {"amp", "<a id=amp href=\"page.asp?id=3&amp;p=2\">p</a>", "/page.asp?id=3&p=2", "text/html", "page.htm"},
    {"unquoted", "<a id=unquoted href=item.asp?id=3>i</a>", "/item.asp?id=3", "text/html", "item.htm"},
    {"blanks", "<a id=blanks href=\"  \n spaced.htm \t\">s</a>", "/spaced.htm", "text/html", "spaced.htm"},
    {"blank", "<a id=blank href=\"my page.htm\">m</a>", "/my%20page.htm", "text/html", "my page.htm"},
    {"colon", "<a id=colon href=\"/wiki/File:Foo.htm\">f</a>", "/wiki/File:Foo.htm", "text/html",
     "File:Foo.htm"},
    {"clock", "<a id=clock href=\"clock.htm?t=12:30\">c</a>", "/clock.htm?t=12:30", "text/html", "clock.htm"},
    {"gt", "<a title=\"a>b\" id=gt href=\"gt.htm\">g</a>", "/gt.htm", "text/html", "gt.htm"},
    {"refresh", "<meta id=refresh http-equiv=refresh content=\"600; url=sub/target.htm\">", "/sub/target.htm",
     "text/html", "target.htm"},
    {"based", "<a id=based href=\"based/page.htm\">b</a>", "/based/page.htm", "text/html", "page0.htm"},
};

// On the page based/page.htm: resolved against its BASE, stored locally.
const char kBasedPage[] = "<base href=\"http://127.0.0.1:PORT/other/\"><a id=t href=\"t.htm\">t</a>";

std::string WithPort(std::string text, int port) {
  for (std::size_t at; (at = text.find("PORT")) != std::string::npos;)
    text.replace(at, 4, std::to_string(port));
  return text;
}

// The text of the tag carrying id=<id>, quoted values holding ">" included.
std::string TagWithId(const std::string& page, const std::string& id) {
  const std::regex tag("<(?:[^<>\"']|\"[^\"]*\"|'[^']*')*\\bid=" + id +
                       "\\b(?:[^<>\"']|\"[^\"]*\"|'[^']*')*>");
  std::smatch found;
  return std::regex_search(page, found, tag) ? found[0].str() : std::string();
}

// The value of the tag's link attribute, as stored.
std::string StoredLink(const std::string& page, const std::string& id) {
  const std::string text = TagWithId(page, id);
  std::smatch value;
  static const std::regex attribute(R"re(\s(?:href|src)=(?:"([^"]*)"|([^\s"]+)))re", std::regex::icase);
  if (std::regex_search(text, value, attribute)) return value[1].matched ? value[1] : value[2];
  static const std::regex refresh(R"re(url=([^"]*)")re", std::regex::icase);
  if (std::regex_search(text, value, refresh)) return value[1];
  return "(no link)";
}

int CountOldRefs(const std::string& page, const std::string& id) {
  const std::string text = TagWithId(page, id);
  int count = 0;
  for (std::size_t at = text.find("OLDREF"); at != std::string::npos; at = text.find("OLDREF", at + 1))
    ++count;
  return count;
}

// Where a browser opening the stored page goes for link.
fs::path Follow(const fs::path& page, std::string link) {
  link.erase(std::min(link.find('#'), link.size()));
  DecodePercentEscapes(link.data());
  link.resize(std::strlen(link.c_str()));
  return page.parent_path() / link;
}

class OfflineCopyTest : public CrawlFixture {
 protected:
  void SetUp() override {
    const int port = server_.Port();
    std::string start = "<html><head><title>Rows</title></head><body>";
    for (const Row& row : kRows) {
      start += WithPort(row.markup, port);
      bodies_[row.target] = std::string("row ") + row.target;
    }
    bodies_["/based/page.htm"] = WithPort(kBasedPage, port);
    for (const auto& [target, body] : bodies_) {
      const Row* row =
          std::find_if(std::begin(kRows), std::end(kRows), [&](const Row& r) { return r.target == target; });
      server_.Route(target, Reply::Status(200, {{"Content-Type", row->type}}, body));
    }
    start += "<a id=inpage href=\"#module-api\">in page</a></body></html>";
    server_.Route("/index.htm", Reply::Html(start));
    server_.Route("/other/t.htm", Reply::Html("row t"));
    AddEntry(server_.Url("/index.htm"), 3).Other = 1;
  }

  fs::path StoredFile(const std::string& target) {
    UrlDatabase database;
    EXPECT_TRUE(LoadDatabase(database));
    const int index = database.Find(server_.Url(target).c_str());
    if (index < 0) return "(not recorded)";
    return LocalPath(Layout(), database.Get(index).Url().c_str(), database.Get(index).LocalName().c_str());
  }

  // Every row's stored link leads to the file of its address; returns the
  // stored start page.
  std::string CheckRows() {
    const fs::path startFile = StoredFile("/index.htm");
    const std::string page = ReadWholeFile(startFile);
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.id);
      const std::string link = StoredLink(page, row.id);
      const fs::path file = Follow(startFile, link);
      // A page with links is stored rewritten; the others as served.
      if (bodies_[row.target].starts_with("row ")) {
        EXPECT_EQ(ReadWholeFile(file), bodies_[row.target]) << link << " -> " << file;
      }
      EXPECT_EQ(fs::weakly_canonical(file), fs::weakly_canonical(StoredFile(row.target))) << link;
      EXPECT_EQ(CountOldRefs(page, row.id), 1) << "the value the page had is kept once";
      if (project_->StorageMode == TStorageMode::smShort) {
        EXPECT_EQ(StoredFile(row.target).filename(), row.storedAs);
      }
    }
    EXPECT_NE(page.find("<a id=inpage href=\"#module-api\">"), std::string::npos) << "stays in the page";
    const std::string refresh = page.substr(page.find("<meta id=refresh"));
    EXPECT_EQ(refresh.find("url=sub/target.htm;"), std::string::npos) << "CONTENT holds only the address";

    const fs::path basedFile = StoredFile("/based/page.htm");
    const std::string based = ReadWholeFile(basedFile);
    EXPECT_EQ(based.find("<base href"), std::string::npos) << based;
    EXPECT_NE(based.find("OLDBASE=\"http://127.0.0.1:"), std::string::npos) << based;
    EXPECT_EQ(ReadWholeFile(Follow(basedFile, StoredLink(based, "t"))), "row t") << based;
    return page;
  }

  TestHttpServer server_;
  std::map<std::string, std::string> bodies_;  // by request target
};

TEST_F(OfflineCopyTest, EveryStoredLinkLeadsABrowserToItsFileInEveryModeAndAfterAnUpdate) {
  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    SCOPED_TRACE(static_cast<int>(mode));
    UseStorageMode(mode);
    const CrawlSummary summary = Crawl(true);
    EXPECT_EQ(summary.succeeded, summary.finished);
    const std::string first = CheckRows();
    for (const Row& row : kRows) {
      bool asked = false;
      for (const auto& request : server_.Requests()) asked = asked || request.target == row.target;
      EXPECT_TRUE(asked) << row.id << " asks for " << row.target;
    }

    // The update rescans the fresh stored copies: nothing drifts.
    Crawl(false);
    EXPECT_EQ(ReadWholeFile(StoredFile("/index.htm")), first);
    CheckRows();
  }
}

// A server answers a dotted directory name without its "/" with a redirect,
// and the page there links into the directory: the page's file and that
// directory must both find a place beside each other.
class DirectoryRedirectTest : public CrawlFixture {
 protected:
  void SetUp() override {
    server_.Route("/doc/index.htm", Reply::Html("<a id=guide href=\"guide.html\">guide</a>"));
    server_.Route("/doc/guide.html", Reply::Redirect(301, server_.Url("/doc/guide.html/")));
    server_.Route("/doc/guide.html/", Reply::Html("<a id=part href=\"part.htm\">part</a>"));
    server_.Route("/doc/guide.html/part.htm", Reply::Html("row part"));
    AddEntry(server_.Url("/doc/index.htm"), 5);
  }

  TestHttpServer server_;
};

TEST_F(DirectoryRedirectTest, ThePageAndTheDirectoryItRedirectsToAreBothStoredInEveryMode) {
  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    SCOPED_TRACE(static_cast<int>(mode));
    UseStorageMode(mode);
    const CrawlSummary summary = Crawl(true);
    EXPECT_EQ(summary.succeeded, summary.finished);

    UrlDatabase database;
    ASSERT_TRUE(LoadDatabase(database));
    const int start = database.Find(server_.Url("/doc/index.htm").c_str());
    ASSERT_GE(start, 0);
    const fs::path startFile =
        LocalPath(Layout(), database.Get(start).Url().c_str(), database.Get(start).LocalName().c_str());
    const fs::path guideFile = Follow(startFile, StoredLink(ReadWholeFile(startFile), "guide"));
    const fs::path partFile = Follow(guideFile, StoredLink(ReadWholeFile(guideFile), "part"));
    EXPECT_EQ(ReadWholeFile(partFile), "row part") << guideFile << " -> " << partFile;
  }
}

}  // namespace
}  // namespace qvl
