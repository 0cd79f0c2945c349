// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture site mirrored in every storage mode and updated: each case's
// file is stored and linked, every local link of the copy resolves, nothing
// fetched is left pointing at the web, and an update rewrites nothing.
#include "offline_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "crawl_fixture.h"
#include "support/nginx_site_server.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::LoadOfflineCases;
using testing_support::LocalFileOf;
using testing_support::NginxSiteServer;
using testing_support::OfflineCase;
using testing_support::OfflineSiteRoot;
using testing_support::ReadWholeFile;
using testing_support::ReferencesIn;
using testing_support::Reply;
using testing_support::TestHttpServer;
namespace fs = std::filesystem;

class OfflineSiteTest : public CrawlFixture {
 protected:
  void SetUpEntry(const NginxSiteServer& nginx) {
    testing_support::AdmitOfflineSiteFiles(AddEntry(nginx.Url("/index.htm"), 3));
  }

  std::string StoredPath(const NginxSiteServer& nginx, const std::string& sitePath) {
    return StoredPathOn(nginx.Url("/" + sitePath));
  }

  // Where the copy of a stored address lies, or "".
  std::string StoredPathOn(const std::string& address) {
    UrlDatabase database;
    if (!LoadDatabase(database)) return "";
    const int index = database.Find(address.c_str());
    if (index < 0 || database.Get(index).state != UrlState::Stored) return "";
    return LocalPath(Layout(), database.Get(index).Url().c_str(), database.Get(index).LocalName().c_str());
  }

  // Every stored page and stylesheet by path, with its text.
  std::map<std::string, std::string> StoredTexts() const {
    std::map<std::string, std::string> texts;
    for (const auto& file : fs::recursive_directory_iterator(base_)) {
      const std::string name = file.path().filename().string();
      if (file.is_regular_file() && (name.ends_with(".htm") || name.ends_with(".css"))) {
        texts[file.path().string()] = ReadWholeFile(file.path().string());
      }
    }
    return texts;
  }
};

void ExpectLinksResolve(const std::string& path, const std::string& text, const NginxSiteServer& nginx) {
  for (const std::string& reference : ReferencesIn(text)) {
    EXPECT_NE(reference.rfind(nginx.Url("/"), 0), 0u) << path << " still points at the site: " << reference;
    if (reference.starts_with("http:") || reference.starts_with("data:") || reference.starts_with("#"))
      continue;
    EXPECT_TRUE(fs::is_regular_file(fs::path(path).parent_path() / LocalFileOf(reference)))
        << path << " links to missing " << reference;
  }
}

// A tag keeps one original of each kind, a stylesheet link one comment.
void ExpectOneOriginalEach(const std::string& path, const std::string& text) {
  static const std::regex twoInOneTag(R"re(<[^>]*\sOLDREF=[^>]*\sOLDREF=)re", std::regex::icase);
  EXPECT_FALSE(std::regex_search(text, twoInOneTag)) << path;
  EXPECT_EQ(text.find("*//*OLDREF:"), std::string::npos) << path;
}

TEST_F(OfflineSiteTest, EveryCaseIsStoredAndLinkedInEveryModeAndAnUpdateChangesNothing) {
  ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
  NginxSiteServer nginx(OfflineSiteRoot(), scratch_ / "nginx", testing_support::OfflineSiteLocations());
  ASSERT_TRUE(nginx.Running());
  SetUpEntry(nginx);
  const std::vector<OfflineCase> cases = LoadOfflineCases();
  ASSERT_FALSE(cases.empty());

  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    SCOPED_TRACE("storage mode " + std::to_string(static_cast<int>(mode)));
    UseStorageMode(mode);
    const CrawlSummary summary = Crawl(true);
    EXPECT_EQ(summary.succeeded, summary.finished);

    for (const OfflineCase& c : cases) {
      SCOPED_TRACE(c.page + ": " + c.markup);
      const std::string page = StoredPath(nginx, c.page);
      const std::string target = StoredPath(nginx, c.address);
      ASSERT_TRUE(fs::is_regular_file(page)) << c.page << " -> " << page;
      ASSERT_TRUE(fs::is_regular_file(target)) << c.address << " -> " << target;
      const std::vector<std::string> references = ReferencesIn(ReadWholeFile(page));
      bool linked = false;
      for (const std::string& reference : references) {
        if ((fs::path(page).parent_path() / LocalFileOf(reference)).lexically_normal() == fs::path(target))
          linked = true;
      }
      EXPECT_TRUE(linked) << page << " has no link to " << target;
      if (mode == TStorageMode::smLong) {
        EXPECT_EQ(page, base_ + "/127.0.0.1/" + c.page);
        EXPECT_EQ(target, base_ + "/127.0.0.1/" + c.stored);
        EXPECT_NE(std::find(references.begin(), references.end(), c.link), references.end())
            << page << " lacks the link " << c.link;
      }
    }

    const auto first = StoredTexts();
    for (const auto& [path, text] : first) {
      ExpectLinksResolve(path, text, nginx);
      ExpectOneOriginalEach(path, text);
    }
    // The update reads every stored copy back and writes it again as it was,
    // and finds every file again, those only its stylesheets name included.
    EXPECT_EQ(Crawl(false).finished, summary.finished);
    EXPECT_EQ(StoredTexts(), first);
  }
}

// Pages scanned and written on workers give the copy a crawl that scans on
// its own thread gives: every stored byte, and with one connection (the
// order the transfers end in is then fixed) the same addresses recorded in
// the same order.
TEST_F(OfflineSiteTest, TheWorkersStoreWhatTheCrawlsOwnThreadStores) {
  ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
  NginxSiteServer nginx(OfflineSiteRoot(), scratch_ / "nginx", testing_support::OfflineSiteLocations());
  ASSERT_TRUE(nginx.Running());
  SetUpEntry(nginx);
  // Every file of the copy, the crawl's own files beside it left out.
  const auto copy = [this] {
    std::map<std::string, std::string> files;
    for (const auto& file : fs::recursive_directory_iterator(base_)) {
      const fs::path relative = fs::relative(file.path(), base_);
      if (file.is_regular_file() && relative.has_parent_path())
        files[relative.string()] = ReadWholeFile(file.path());
    }
    return files;
  };
  const auto recorded = [this] {
    std::vector<std::string> addresses;
    UrlDatabase database;
    EXPECT_TRUE(LoadDatabase(database));
    for (int i = 0; i < database.Count(); ++i) {
      addresses.push_back(std::string(database.Get(i).Url()) + " " +
                          std::string(database.Get(i).LocalName()));
    }
    return addresses;
  };
  for (const int connections : {1, 7}) {
    SCOPED_TRACE(std::to_string(connections) + " connections");
    prefs_.MaxConnections = connections;
    services_.scanThreads = 0;
    const CrawlSummary alone = Crawl(true);
    const auto stored = copy();
    const auto order = recorded();
    ASSERT_GT(stored.size(), 20u);
    services_.scanThreads = 4;
    const CrawlSummary beside = Crawl(true);
    EXPECT_EQ(beside.succeeded, alone.succeeded);
    EXPECT_EQ(copy(), stored);
    if (connections == 1) {
      EXPECT_EQ(recorded(), order);
    } else {
      std::vector<std::string> sorted = recorded();
      std::vector<std::string> sortedAlone = order;
      std::sort(sorted.begin(), sorted.end());
      std::sort(sortedAlone.begin(), sortedAlone.end());
      EXPECT_EQ(sorted, sortedAlone);
    }
  }
}

// The server's word decides what a file is: a stylesheet whose address has
// no extension (a page, by its name) is scanned as a stylesheet, and a page
// is never read as one.
TEST_F(OfflineSiteTest, WhatTheServerDeclaresAStylesheetIsScannedAsOne) {
  TestHttpServer server;
  server.Route("/index.htm", Reply::Html("<link rel=stylesheet href=\"theme\"><p>body</p>"));
  const std::string css = "body { background: url(img/x.png) }\n/* <a href=\"no.htm\"> */\n";
  server.Route("/theme", Reply::Status(200, {{"Content-Type", "text/css; charset=utf-8"}}, css));
  server.Route("/img/x.png", Reply::Status(200, {{"Content-Type", "image/png"}}, "png"));
  AddEntry(server.Url("/index.htm"), 3);
  project_->StorageMode = TStorageMode::smShort;
  Crawl(true);

  const std::string image = StoredPathOn(server.Url("/img/x.png"));
  ASSERT_TRUE(fs::is_regular_file(image)) << image;
  const std::string stored = ReadWholeFile(StoredPathOn(server.Url("/theme")));
  EXPECT_NE(stored.find("url(" + fs::path(image).filename().string() + ")/*OLDREF:img/x.png*/"),
            std::string::npos)
      << stored;
  // Read as a page, the comment's link would have been rewritten.
  EXPECT_NE(stored.find("<a href=\"no.htm\">"), std::string::npos) << stored;
  for (const auto& request : server.Requests()) EXPECT_NE(request.path, "/no.htm");
}

// Scripts that build markup in strings, and comments holding old markup,
// make up no address: the server is asked only for what the page links to.
TEST_F(OfflineSiteTest, NoAddressIsMadeUpFromScriptText) {
  TestHttpServer server;
  const std::string script =
      "<script>var x = 'a'; document.write('<a href=\"' + x + '\">' + '<img src=\"${f}.png\">');"
      "if (a<b) location = \"/faq/\" + base + \"\";</script>";
  const std::string page =
      "<html><head>" + script +
      "<script type=\"application/json\">{\"h\":\"<a href=\\\"j.htm\\\">\"}</script>"
      "<script src=\"s.js\"></script></head><body><!-- <a href=\"old.htm\"> -->"
      "<textarea><img src=\"t.png\"></textarea><a href=\"real.htm\">real</a></body></html>";
  server.Route("/index.htm", Reply::Html(page));
  server.Route("/real.htm", Reply::Html("<p>real</p>"));
  server.Route("/s.js", Reply::Status(200, {{"Content-Type", "application/javascript"}}, "var s;"));
  AddEntry(server.Url("/index.htm"), 3).Java = 1;
  project_->StorageMode = TStorageMode::smLong;
  Crawl(true);

  std::set<std::string> asked;
  for (const auto& request : server.Requests()) asked.insert(request.path);
  // robots.txt is asked first, as of every site.
  EXPECT_EQ(asked, (std::set<std::string>{"/index.htm", "/real.htm", "/robots.txt", "/s.js"}));
  // The scripts reach the copy byte for byte.
  const std::string stored = ReadWholeFile(StoredPathOn(server.Url("/index.htm")));
  EXPECT_NE(stored.find(script), std::string::npos) << stored;
  EXPECT_NE(stored.find("<!-- <a href=\"old.htm\"> -->"), std::string::npos) << stored;
}

}  // namespace
}  // namespace qvl
