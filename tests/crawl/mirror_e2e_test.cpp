// SPDX-License-Identifier: GPL-3.0-or-later
// A small generated site served by nginx, mirrored in every storage mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "crawl_fixture.h"
#include "support/nginx_site_server.h"
#include "url/percent_escapes.h"

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::FakeCrawlHost;
using testing_support::NginxSiteServer;
using testing_support::ReadWholeFile;
namespace fs = std::filesystem;

// Every relative form a page may use, and links the rules keep on the web.
const struct {
  // Paths lie below www/ and hold the plain file name, so "Page Five.htm" has a blank where the
  // link to it has %20.
  const char* path;
  const char* body;
} kSite[] = {
    {"index.htm",
     "<html><head><title>Mirror</title><link rel=stylesheet href=\"style.css\">"
     "<script src=\"js/app.js\"></script></head><body>"
     "<a href=\"a/page1.htm\">1</a><a href=\"./a/b/page2.htm\">2</a><a href=\"/a/b/c/page3.htm\">3</a>"
     "<a href=\"a/b/../page4.htm\">4</a><a href=\"a/dir/\">dir</a><a href=\"Page%20Five.htm\">5</a>"
     "<a href=\"about\">about</a><a href=\"search.asp?q=1\">search</a><img src=\"img/logo.gif\">"
     "<a href=\"http://outside.invalid/x.htm\">out</a><a href=\"#top\">top</a>"
     "<a href=\"mailto:me@site.example\">me</a></body></html>"},
    {"a/page1.htm",
     "<a href=\"../index.htm\">home</a><a href=\"b/page2.htm#sec\">2</a><img src=\"../img/logo.gif\">"
     "<a href=\"../a/b/c/page3.htm\">3</a>"},
    {"a/b/page2.htm",
     "<img src=\"../../img/logo.gif\"><a href=\"c/page3.htm\">3</a><a href=\"../page1.htm\">1</a>"},
    {"a/b/c/page3.htm", "<a href=\"../../../index.htm\">home</a><img src=\"/img/logo.gif\">"},
    {"a/page4.htm", "<p>four</p>"},
    {"a/dir/index.html", "<a href=\"../page4.htm\">4</a>"},
    {"Page Five.htm", "<p>five</p><a href=\"a/page4.htm\">4</a>"},
    {"about", "<p>about</p>"},
    {"search.asp", "<p>results</p>"},
    {"img/logo.gif", "GIF89a"},
    {"style.css", "body { color: black }"},
    {"js/app.js", "var x = 1;"},
};

// The same twelve files as kSite, written as the crawl records them: escaped, with the query, and
// a directory by its slash. "a/b/../page4.htm" on the index page must come out as /a/page4.htm.
// The size of this array is the expected count in the tests below, so a file added to kSite and
// linked needs an entry here too.
const char* kFetched[] = {"/index.htm",      "/a/page1.htm",  "/a/b/page2.htm",   "/a/b/c/page3.htm",
                          "/a/page4.htm",    "/a/dir/",       "/Page%20Five.htm", "/about",
                          "/search.asp?q=1", "/img/logo.gif", "/style.css",       "/js/app.js"};

// Every link of a stored page that points at a local file names one that exists.
int ExpectLocalLinksResolve(const fs::path& page) {
  int checked = 0;
  const std::string text = ReadWholeFile(page.string());
  // The blank before the name keeps the OLDREF attribute out, so a rewritten link is counted once,
  // by its new value.
  static const std::regex link(R"re(\s(?:href|src)="([^"]*)")re", std::regex::icase);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
    std::string target = (*it)[1];
    // Links to the web, and places in the page itself, lead to no file.
    if (target.rfind("http:", 0) == 0 || target.rfind("mailto:", 0) == 0 || target.rfind('#', 0) == 0)
      continue;
    // A stored link needs forward slashes on every platform.
    EXPECT_EQ(target.find('\\'), std::string::npos) << page << ": " << target;
    const std::size_t hash = target.find('#');
    if (hash != std::string::npos) target.erase(hash);
    // As a browser reads the link.
    DecodePercentEscapes(target.data());
    // Decoding shortens the text in place but not the string: "Page%20Five.htm" goes from 15
    // characters to 13, and the leftover ones would stay in the path.
    target.resize(std::strlen(target.c_str()));
    // Joining with a target that starts with "/" drops the page's directory, so a link such as
    // /img/logo.gif passes only once it is rewritten as relative. An empty link fails too, since
    // it names the directory.
    EXPECT_TRUE(fs::is_regular_file(page.parent_path() / target)) << page << " links to missing " << target;
    ++checked;
  }
  // The caller needs the count, because a page in which no link was found would pass without a
  // check.
  return checked;
}

class MirrorTest : public CrawlFixture {
 protected:
  // Serves kSite and adds an entry for its index page that admits every file type the site uses.
  void ServeSite() {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
    for (const auto& file : kSite) scratch_.Write("www/" + std::string(file.path), file.body);
    nginx_.emplace(scratch_ / "www", scratch_ / "nginx");
    ASSERT_TRUE(nginx_->Running());
    TEntry& entry = AddEntry(nginx_->Url("/index.htm"), 5);
    entry.Java = 1;
    entry.Other = 1;
  }

  // Empty until ServeSite has written the files and started the server, so it may be read only
  // after that call succeeded.
  std::optional<NginxSiteServer> nginx_;
};

TEST_F(MirrorTest, RebuildStoresEverythingTheRulesAdmitInEveryStorageMode) {
  ASSERT_NO_FATAL_FAILURE(ServeSite());
  const NginxSiteServer& nginx = *nginx_;

  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    SCOPED_TRACE(static_cast<int>(mode));
    UseStorageMode(mode);
    // The crawl fills this from the page's title. Cleared for each mode, or the title left by the
    // mode before would satisfy the check at the end of the loop.
    project_->Entries.Get(0)->Description[0] = '\0';
    FakeCrawlHost host;
    const CrawlSummary summary = Crawl(true, &host);
    // Nothing may fail, and the next check fixes the number at twelve, so neither a missed nor an
    // additional address goes unnoticed.
    EXPECT_EQ(summary.succeeded, summary.finished);
    EXPECT_EQ(summary.finished, static_cast<int>(std::size(kFetched)));

    UrlDatabase database;
    ASSERT_TRUE(LoadDatabase(database));
    for (const char* path : kFetched) {
      // Find gives a negative number for an unknown address, which must not reach Get, hence the
      // ASSERT that follows.
      const int index = database.Find(nginx.Url(path).c_str());
      ASSERT_GE(index, 0) << path;
      EXPECT_EQ(database.Get(index).state, UrlState::Stored) << path;
      const std::string local =
          LocalPath(Layout(), database.Get(index).Url().c_str(), database.Get(index).LocalName().c_str());
      EXPECT_TRUE(fs::is_regular_file(local)) << path << " -> " << local;
    }
    // The outside address is not even recorded, rather than recorded and refused.
    EXPECT_LT(database.Find("http://outside.invalid/x.htm"), 0);
    int links = 0;
    // Walks all of base_, not just the site's directory, to include the index page counted below.
    for (const auto& file : fs::recursive_directory_iterator(base_)) {
      const std::string name = file.path().filename().string();
      if (file.is_regular_file() && (name.ends_with(".htm") || name.ends_with(".html"))) {
        links += ExpectLocalLinksResolve(file.path());
      }
    }
    // The index.htm of the site has 11 local links, page1 4, page2 3, page3 2, a/dir/ 1 and Page
    // Five 1. That makes 22, and the generated index page adds one.
    EXPECT_EQ(links, 23) << "every local link of the site, and the index page's";
    EXPECT_STREQ(project_->Entries.Get(0)->Description, "Mirror");
  }
  // Mode 2 keeps the site's directories, with the encoded blank decoded.
  EXPECT_TRUE(fs::is_regular_file(scratch_ / "sites2/127.0.0.1/a/b/c/page3.htm"));
  EXPECT_TRUE(fs::is_regular_file(scratch_ / "sites2/127.0.0.1/Page Five.htm"));
  // The query is dropped and .asp becomes .htm.
  EXPECT_TRUE(fs::is_regular_file(scratch_ / "sites2/127.0.0.1/search.htm"));
  // Keeping the directories means this page's relative image link still holds, so the new value
  // equals the old one, which OLDREF records all the same.
  const std::string page2 = ReadWholeFile(scratch_ / "sites2/127.0.0.1/a/b/page2.htm");
  EXPECT_NE(page2.find("src=\"../../img/logo.gif\" OLDREF=\"../../img/logo.gif\""), std::string::npos)
      << page2;
}

// Remembers how each address ended.
class OutcomeHost : public FakeCrawlHost {
 public:
  void AddressFinished(const char* address, AddressOutcome outcome, const char*) override {
    // An address that finishes twice keeps its last outcome.
    outcomes[address] = outcome;
  }
  // Looking up a missing address with [] inserts a zero outcome, so tests that expect absence use
  // count.
  std::map<std::string, AddressOutcome> outcomes;
};

// A snapshot of whole contents by path, for comparing a directory before and after a crawl.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& file : fs::recursive_directory_iterator(dir)) {
    if (file.is_regular_file()) files[file.path().string()] = ReadWholeFile(file.path().string());
  }
  return files;
}

TEST_F(MirrorTest, AnUpdateOfAnUnchangedSiteOnlyAsksWhetherEachFileChanged) {
  ASSERT_NO_FATAL_FAILURE(ServeSite());
  const NginxSiteServer& nginx = *nginx_;
  project_->StorageMode = TStorageMode::smLong;
  // The updates follow the first crawl at once, and still every address has to be asked about.
  project_->DaysUpdate = 0;
  ASSERT_EQ(Crawl(true).succeeded, static_cast<int>(std::size(kFetched)));
  const fs::path site = fs::path(base_) / "127.0.0.1";
  // Taken before the update, which may write to the same files.
  const auto stored = FilesUnder(site);

  OutcomeHost unchanged;
  // An unmodified file counts as succeeded, so the total stays at twelve though nothing is
  // fetched.
  EXPECT_EQ(Crawl(false, &unchanged).succeeded, static_cast<int>(std::size(kFetched)));
  // Without this, an empty map would pass the loop below.
  ASSERT_EQ(unchanged.outcomes.size(), std::size(kFetched));
  for (const auto& [address, outcome] : unchanged.outcomes) {
    EXPECT_EQ(outcome, AddressOutcome::NotModified) << address;
  }
  const auto after = FilesUnder(site);
  // Equal counts, together with the loop finding each old path again, show that no file was added
  // or lost.
  EXPECT_EQ(after.size(), stored.size());
  for (const auto& [path, bytes] : stored) {
    EXPECT_TRUE(after.count(path) == 1 && after.at(path) == bytes) << path << " stays byte for byte";
  }

  // A changed file is fetched; nginx names it by its time and size.
  scratch_.Write("www/a/page4.htm", "<p>four, changed</p>");
  // The time is moved an hour ahead so that it surely differs, even if both writes fall within the
  // same second.
  fs::last_write_time(scratch_ / "www/a/page4.htm", fs::file_time_type::clock::now() + std::chrono::hours(1));
  OutcomeHost changed;
  Crawl(false, &changed);
  EXPECT_EQ(changed.outcomes[nginx.Url("/a/page4.htm")], AddressOutcome::Fetched);
  // The index page links to the changed file but did not change itself, so each file is judged on
  // its own.
  EXPECT_EQ(changed.outcomes[nginx.Url("/index.htm")], AddressOutcome::NotModified);
  EXPECT_NE(ReadWholeFile((site / "a/page4.htm").string()).find("four, changed"), std::string::npos);
}

// An update hands on the links an unchanged page had, and scans the page
// again whenever anything its links depend on changed.
TEST_F(MirrorTest, AnUpdateFollowsTheLinksOfUnchangedPagesAndRescansWhatChanged) {
  ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
  scratch_.Write("www/index.htm", "<html><title>Chain</title><a href=\"p1.htm\">1</a></html>");
  scratch_.Write("www/p1.htm", "<a href=\"p2.htm\">2</a>");
  scratch_.Write("www/p2.htm", "<a href=\"p3.htm\">3</a>");
  scratch_.Write("www/p3.htm", "<p>end</p>");
  // Written before the first crawl but linked from no page, so that crawl succeeds for four
  // addresses, not five.
  scratch_.Write("www/p4.htm", "<p>only a hand-made link leads here</p>");
  NginxSiteServer nginx(scratch_ / "www", scratch_ / "nginx");
  ASSERT_TRUE(nginx.Running());
  // Levels count from the start page: index is 1, p1 2, p2 3, and p3 and p4 are 4, so five levels
  // leave room for the whole chain.
  AddEntry(nginx.Url("/index.htm"), 5);
  project_->StorageMode = TStorageMode::smLong;
  project_->DaysUpdate = 0;
  ASSERT_EQ(Crawl(true).succeeded, 4);

  // Each page is reached only through the one before it.
  OutcomeHost unchanged;
  EXPECT_EQ(Crawl(false, &unchanged).succeeded, 4);
  // A "not modified" answer carries no page, so p3 can be reached only if the links of p1 and p2
  // come from what the earlier crawl left.
  for (const char* path : {"/index.htm", "/p1.htm", "/p2.htm", "/p3.htm"}) {
    EXPECT_EQ(unchanged.outcomes[nginx.Url(path)], AddressOutcome::NotModified) << path;
  }

  // The server says not modified, but the stored copy is not what the crawl left.
  const fs::path stored = fs::path(base_) / "127.0.0.1/p2.htm";
  const std::string edited = ReadWholeFile(stored.string()) + "<a href=\"p4.htm\">4</a>";
  // Write takes a path below the scratch directory, so the stored file's path is made relative to
  // it.
  scratch_.Write(fs::relative(stored, scratch_.Path()).string(), edited);
  OutcomeHost handEdited;
  // The four pages of the chain and p4, found by scanning the edited copy although the server
  // reports p2 as unchanged.
  EXPECT_EQ(Crawl(false, &handEdited).succeeded, 5);
  EXPECT_EQ(handEdited.outcomes[nginx.Url("/p4.htm")], AddressOutcome::Fetched);

  // Fewer levels: p2 is the last level now, its links stay on the web.
  project_->Entries.Get(0)->MaxLevels = 3;
  OutcomeHost fewerLevels;
  Crawl(false, &fewerLevels);
  // Neither address may be visited at all, which count shows without inserting an entry.
  EXPECT_EQ(fewerLevels.outcomes.count(nginx.Url("/p3.htm")), 0u);
  EXPECT_EQ(fewerLevels.outcomes.count(nginx.Url("/p4.htm")), 0u);
  // p2 at level 3 is still within the limit and is asked about, and only its links are cut off.
  EXPECT_EQ(fewerLevels.outcomes[nginx.Url("/p2.htm")], AddressOutcome::NotModified);
}

// More addresses than the first form of the database holds, and more than
// a crawl once queued before it stopped following links: every one is
// stored, the database comes back whole, and an unchanged copy is only
// asked about.
TEST_F(MirrorTest, ASiteOfTwentyThousandPagesIsCopiedWhole) {
  ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
  constexpr int kDirectories = 100;
  constexpr int kPagesEach = 200;
  std::string index = "<title>Big</title>";
  for (int d = 0; d < kDirectories; ++d) {
    const std::string dir = "d" + std::to_string(d);
    index += "<a href=\"" + dir + "/index.htm\">d</a>";
    std::string list;
    for (int p = 0; p < kPagesEach; ++p) {
      const std::string name = "p" + std::to_string(p) + ".htm";
      list += "<a href=\"" + name + "\">p</a>";
      scratch_.Write("www/" + dir + "/" + name, "<a href=\"index.htm\">up</a>");
    }
    scratch_.Write("www/" + dir + "/index.htm", list);
  }
  scratch_.Write("www/index.htm", index);
  NginxSiteServer nginx(scratch_ / "www", scratch_ / "nginx");
  ASSERT_TRUE(nginx.Running());
  AddEntry(nginx.Url("/index.htm"), 99);
  project_->StorageMode = TStorageMode::smLong;
  project_->DaysUpdate = 0;
  prefs_.MaxConnections = 7;
  constexpr int kAddresses = 1 + kDirectories * (1 + kPagesEach);

  const CrawlSummary first = Crawl(true);
  EXPECT_EQ(first.finished, kAddresses);
  EXPECT_EQ(first.succeeded, kAddresses);
  EXPECT_TRUE(first.reachedEveryAddress);
  UrlDatabase database;
  ASSERT_TRUE(LoadDatabase(database));
  ASSERT_EQ(database.Count(), kAddresses);
  for (int i = 0; i < database.Count(); ++i) {
    ASSERT_EQ(database.Get(i).state, UrlState::Stored) << database.Get(i).Url();
  }
  EXPECT_TRUE(fs::is_regular_file(fs::path(base_) / "127.0.0.1/d99/p199.htm"));

  OutcomeHost update;
  const CrawlSummary again = Crawl(false, &update);
  EXPECT_EQ(again.succeeded, kAddresses);
  EXPECT_TRUE(again.reachedEveryAddress);
  ASSERT_EQ(update.outcomes.size(), static_cast<std::size_t>(kAddresses));
  int fetched = 0;
  for (const auto& [address, outcome] : update.outcomes) fetched += outcome == AddressOutcome::Fetched;
  EXPECT_EQ(fetched, 0);
}

}  // namespace
}  // namespace qvl
