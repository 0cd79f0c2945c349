// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A project, preferences and scratch directories for crawling a local test
// server through the fake host. Configuration and cache directories point
// into the scratch tree so a test never touches the user's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/bounded.h"
#include "crawl/crawl_scheduler.h"
#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "fake_crawl_host.h"
#include "project/preferences.h"
#include "project/project.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"

namespace qvl::testing_support {

class CrawlFixture : public ::testing::Test {
 protected:
  CrawlFixture()
      : home_("QUORVALEN_HOME", scratch_ / "home"),
        config_("XDG_CONFIG_HOME", scratch_ / "config"),
        cache_("XDG_CACHE_HOME", scratch_ / "cache") {
    std::filesystem::create_directories(scratch_ / "cache");
    project_ = NewProject();
    base_ = scratch_ / "sites";
    CopyBounded(project_->BaseDir, base_.c_str());
    project_->DaysUpdate = 10;
    projectFile_ = scratch_ / "news.qvl";
    DefaultPreferences(&prefs_);
    prefs_.TimeOut = 20;
    services_.freeMegabytes = [](const char*) { return 100000L; };
  }

  TEntry& AddEntry(const std::string& url, int levels) {
    auto entry = NewEntryFromURL(url.c_str());
    entry->MaxLevels = static_cast<std::uint8_t>(levels);
    entry->Images = 1;
    TEntry* raw = entry.get();
    EXPECT_GE(project_->Entries.Append(std::move(entry)), 0);
    return *raw;
  }

  // Each mode gets a base directory of its own, so the copies of one test sit side by side.
  void UseStorageMode(TStorageMode mode) {
    project_->StorageMode = mode;
    base_ = scratch_ / ("sites" + std::to_string(static_cast<int>(mode)));
    CopyBounded(project_->BaseDir, base_.c_str());
  }

  // A crawl of the fixture's project through host, with its own control.
  CrawlStart StartFor(FakeCrawlHost& host, bool rebuild, CrawlSummary* summary) {
    return {.project = *project_,
            .projectFile = projectFile_.c_str(),
            .prefs = prefs_,
            .host = host,
            .control = host.control,
            .rebuild = rebuild,
            .services = services_,
            .summary = summary};
  }

  CrawlSummary Crawl(bool rebuild, FakeCrawlHost* host = nullptr) {
    FakeCrawlHost local;
    FakeCrawlHost& h = host != nullptr ? *host : local;
    CrawlSummary summary;
    EXPECT_TRUE(StartCrawl(StartFor(h, rebuild, &summary)));
    ApplyProjectChanges(*project_, summary.changes);
    EXPECT_EQ(h.rowOrderErrors, 0);
    EXPECT_EQ(h.barErrors, 0);
    EXPECT_TRUE(h.ended);
    EXPECT_EQ(h.rowsAtEnd, 0);
    return summary;
  }

  // The only entry: a page titled "Slow" linking ten pages of 200 bytes
  // that each come in four pieces 60 ms apart.
  void ServeSlowSite(testing_support::TestHttpServer& server) {
    std::string index = "<title>Slow</title>";
    for (int i = 0; i < 10; ++i) {
      const std::string name = "/p" + std::to_string(i) + ".htm";
      index += "<a href=\"" + name.substr(1) + "\">x</a>";
      server.Route(name,
                   testing_support::Reply::Html("<p>" + std::string(200, 'x') + "</p>").InPieces(50, 60));
    }
    server.Route("/index.htm", testing_support::Reply::Html(index));
    AddEntry(server.Url("/index.htm"), 2);
  }

  StorageLayout Layout() const {
    return MakeStorageLayout(base_.c_str(), projectFile_.c_str(), project_->StorageMode, "");
  }
  bool LoadDatabase(UrlDatabase& database) const {
    return database.Load(CompanionFile(Layout(), CompanionKind::Database).c_str()) == DatabaseLoad::Loaded;
  }
  std::string Companion(CompanionKind kind) const { return CompanionFile(Layout(), kind); }

  testing_support::ScratchDir scratch_;
  testing_support::ScopedEnv home_;
  testing_support::ScopedEnv config_;
  testing_support::ScopedEnv cache_;
  std::unique_ptr<TProject> project_;
  std::string base_;
  std::string projectFile_;
  TPreferences prefs_{};
  CrawlServices services_;
};

}  // namespace qvl::testing_support
