// SPDX-License-Identifier: GPL-3.0-or-later
// Files named after what their response is, and links to files the crawl
// could not store: the stored pages that linked to them before the crawl
// knew are mended at its end, and an update keeps the names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crawl_fixture.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::ReadWholeFile;
using testing_support::Reply;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

class LinkMendingTest : public CrawlFixture {
 protected:
  void SetUp() override {
    CrawlFixture::SetUp();
    prefs_.MaxConnections = 1;  // the page is stored before any of its files
    project_->StorageMode = TStorageMode::smLong;
  }

  std::string Dir() const { return base_ + "/127.0.0.1"; }

  std::string StoredName(const std::string& address) {
    UrlDatabase database;
    if (!LoadDatabase(database)) return "";
    const int index = database.Find(address.c_str());
    return index < 0 ? "" : database.Get(index).LocalName();
  }
};

TEST_F(LinkMendingTest, AFileIsNamedByItsTypeAndThePagesLinkingToItFollow) {
  TestHttpServer server;
  server.Route("/index.htm",
               Reply::Html("<img src=\"img.php?id=1\"><a href=\"dl?id=7\">report</a>"
                           "<link rel=stylesheet href=\"style?v=2\"><a href=\"more.htm\">more</a>"
                           "<a href=\"list?p=2\">list</a>"));
  server.Route("/more.htm", Reply::Html("<img src=\"img.php?id=1\">"));
  server.Route("/img.php?id=1", Reply::Status(200, {{"Content-Type", "image/png"}}, "\x89PNG"));
  server.Route("/dl?id=7", Reply::Status(200,
                                         {{"Content-Type", "application/octet-stream"},
                                          {"Content-Disposition", "attachment; filename=\"report.pdf\""}},
                                         "%PDF-1.4"));
  server.Route("/style?v=2", Reply::Status(200, {{"Content-Type", "text/css"}}, "p{color:red}"));
  server.Route("/list?p=2", Reply::Html("<p>a page stays a page</p>"));
  AddEntry(server.Url("/index.htm"), 3).Other = 1;
  Crawl(true);

  EXPECT_EQ(StoredName(server.Url("/img.php?id=1")), "img.png");
  EXPECT_EQ(StoredName(server.Url("/dl?id=7")), "dl.pdf");
  EXPECT_EQ(StoredName(server.Url("/style?v=2")), "style.css");
  EXPECT_EQ(StoredName(server.Url("/list?p=2")), "list.htm");
  EXPECT_EQ(ReadWholeFile(Dir() + "/img.png"), "\x89PNG");
  EXPECT_EQ(ReadWholeFile(Dir() + "/dl.pdf"), "%PDF-1.4");
  EXPECT_FALSE(fs::exists(Dir() + "/img.htm"));
  EXPECT_FALSE(fs::exists(Dir() + "/dl.htm"));
  // Written before the files came, mended at the end.
  const std::string index = ReadWholeFile(Dir() + "/index.htm");
  EXPECT_NE(index.find("<img src=\"img.png\" OLDREF=\"img.php?id=1\">"), std::string::npos) << index;
  EXPECT_NE(index.find("<a href=\"dl.pdf\" OLDREF=\"dl?id=7\">"), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"style.css\""), std::string::npos) << index;
  const std::string more = ReadWholeFile(Dir() + "/more.htm");
  EXPECT_NE(more.find("<img src=\"img.png\""), std::string::npos) << more;

  // A later answer of another type keeps the name the copy has.
  server.Route("/img.php?id=1", Reply::Status(200, {{"Content-Type", "image/gif"}}, "GIF89a"));
  project_->DaysUpdate = 0;  // everything is fetched again
  Crawl(false);
  EXPECT_EQ(StoredName(server.Url("/img.php?id=1")), "img.png");
  EXPECT_EQ(ReadWholeFile(Dir() + "/img.png"), "GIF89a");
  EXPECT_EQ(ReadWholeFile(Dir() + "/index.htm"), index);
}

TEST_F(LinkMendingTest, ALinkToAFailedFilePointsAtTheWebUntilTheFileIsStored) {
  TestHttpServer server;
  server.Route("/index.htm", Reply::Html("<img src=\"gone.png\"><a href=\"gone.htm\">page</a>"));
  server.Route("/later.htm", Reply::Html("<img src=\"gone.png\">"));
  server.Route("/gone.png", Reply::Status(404, {}, "not found"));
  AddEntry(server.Url("/index.htm"), 3);
  AddEntry(server.Url("/later.htm"), 3);
  Crawl(true);

  const std::string web = server.Url("/gone.png");
  const std::string index = ReadWholeFile(Dir() + "/index.htm");
  EXPECT_NE(index.find("<img src=\"" + web + "\" OLDREF=\"gone.png\">"), std::string::npos) << index;
  // A failed page still has its error page to open.
  EXPECT_NE(index.find("<a href=\"gone.htm\" OLDREF=\"gone.htm\">"), std::string::npos) << index;
  EXPECT_TRUE(fs::exists(Dir() + "/gone.htm"));
  // A page stored after the failure points at the web at once.
  const std::string later = ReadWholeFile(Dir() + "/later.htm");
  EXPECT_NE(later.find("<img src=\"" + web + "\""), std::string::npos) << later;

  // Once an update stores the file, the link is local again.
  server.Route("/gone.png", Reply::Status(200, {{"Content-Type", "image/png"}}, "\x89PNG"));
  Crawl(false);
  EXPECT_EQ(ReadWholeFile(Dir() + "/gone.png"), "\x89PNG");
  const std::string again = ReadWholeFile(Dir() + "/index.htm");
  EXPECT_NE(again.find("<img src=\"gone.png\" OLDREF=\"gone.png\">"), std::string::npos) << again;
}

}  // namespace
}  // namespace qvl
