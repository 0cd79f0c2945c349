// SPDX-License-Identifier: GPL-3.0-or-later
// The copy as a user sees it: headless Chromium renders every page of the
// fixture's cases from the loopback server and from the stored copy (file://,
// without a network); the two pictures must match and the copy must ask the
// site for nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crawl_fixture.h"
#include "offline_site.h"
#include "support/nginx_site_server.h"
#include "support/png_image.h"

extern char** environ;

namespace qvl {
namespace {

using testing_support::CrawlFixture;
using testing_support::LoadOfflineCases;
using testing_support::NginxSiteServer;
using testing_support::OfflineCase;
using testing_support::OfflineSiteRoot;
using testing_support::ReadPng;
using testing_support::ReadWholeFile;
using testing_support::RgbImage;
namespace fs = std::filesystem;

// The gallery frames three pages a row.
constexpr int kWidth = 720;
constexpr int kFrameHeight = 150;
// Fewer pixels than the smallest case draws, more than anti-aliasing moves.
constexpr long kPixelsAllowedToDiffer = 100;

std::string Chromium() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

pid_t Spawn(const std::vector<std::string>& command, const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser talks a lot on its error stream; none of it matters here.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A shot of one address: the command that takes it, and where it goes.
struct Shot {
  std::string url;
  std::string png;
  std::string netLog;
  bool offline = false;
  pid_t pid = -1;
};

// --dump-dom instead of a picture: what the page's scripts made of it.
std::vector<std::string> DomCommand(const Shot& shot, int height, const std::string& profile, bool isolate);

std::vector<std::string> ShotCommand(const Shot& shot, int height, const std::string& profile, bool isolate) {
  std::vector<std::string> command;
  if (shot.offline && isolate) command = {"unshare", "-n"};
  command.insert(
      command.end(),
      {"timeout", "90", Chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
       "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
       "--disable-extensions", "--disable-default-apps", "--mute-audio", "--user-data-dir=" + profile,
       "--window-size=" + std::to_string(kWidth) + "," + std::to_string(height), "--virtual-time-budget=5000",
       "--log-net-log=" + shot.netLog, "--screenshot=" + shot.png});
  // Without a network namespace of its own, every request of the copy goes
  // to a proxy that is not there.
  if (shot.offline && !isolate) command.insert(command.end() - 1, "--proxy-server=http://127.0.0.1:9");
  command.push_back(shot.url);
  return command;
}

std::vector<std::string> DomCommand(const Shot& shot, int height, const std::string& profile, bool isolate) {
  std::vector<std::string> command = ShotCommand(shot, height, profile, isolate);
  const auto screenshot = std::find(command.begin(), command.end(), "--screenshot=" + shot.png);
  if (screenshot != command.end()) *screenshot = "--dump-dom";
  return command;
}

// Whether headless Chromium starts here at all.
bool ChromiumStarts(const std::string& dir, const std::string& profile) {
  Shot probe{"data:text/html,<p>probe", dir + "/probe.png", dir + "/probe.json"};
  return Succeeded(Spawn(ShotCommand(probe, kFrameHeight, profile, false))) && fs::exists(probe.png);
}

class BrowserRenderTest : public CrawlFixture {
 protected:
  // The fixture site with a page that frames every page of its cases.
  std::string PrepareSite() {
    const fs::path root = scratch_ / "www";
    fs::copy(OfflineSiteRoot(), root, fs::copy_options::recursive);
    std::ofstream gallery(root / "gallery.htm");
    gallery << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Gallery</title>"
            << "<style>body{margin:0} "
               "iframe{width:230px;height:150px;border:0;float:left}</style></head><body>\n";
    const std::vector<OfflineCase> cases = LoadOfflineCases();
    std::vector<std::string> pages;
    for (const OfflineCase& c : cases) {
      if (c.page.ends_with(".htm") && std::find(pages.begin(), pages.end(), c.page) == pages.end())
        pages.push_back(c.page);
    }
    std::erase_if(pages, [&](const std::string& page) {
      return std::any_of(cases.begin(), cases.end(),
                         [&](const OfflineCase& c) { return c.page == page && !c.rendered; });
    });
    for (const std::string& page : pages) gallery << "<iframe src=\"" << page << "\"></iframe>\n";
    gallery << "</body></html>\n";
    height_ = static_cast<int>((pages.size() + 2) / 3) * kFrameHeight;
    return root.string();
  }

  int height_ = kFrameHeight;
};

TEST_F(BrowserRenderTest, TheStoredCopyLooksLikeTheSiteInEveryStorageMode) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed";
  ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
  const std::string shots = scratch_ / "shots";
  fs::create_directories(shots);
  if (!ChromiumStarts(shots, scratch_ / "profile-probe")) GTEST_SKIP() << "chromium cannot start here";
  const bool isolate = Succeeded(Spawn({"unshare", "-n", "true"}));

  NginxSiteServer nginx(PrepareSite(), scratch_ / "nginx", testing_support::OfflineSiteLocations());
  ASSERT_TRUE(nginx.Running());
  testing_support::AdmitOfflineSiteFiles(AddEntry(nginx.Url("/gallery.htm"), 3));

  std::vector<Shot> all;
  all.push_back({nginx.Url("/gallery.htm"), shots + "/site.png", shots + "/site.json"});
  for (TStorageMode mode : {TStorageMode::smSingle, TStorageMode::smShort, TStorageMode::smLong}) {
    UseStorageMode(mode);
    Crawl(true);
    UrlDatabase database;
    ASSERT_TRUE(LoadDatabase(database));
    const int index = database.Find(nginx.Url("/gallery.htm").c_str());
    ASSERT_GE(index, 0);
    const std::string page =
        LocalPath(Layout(), database.Get(index).Url().c_str(), database.Get(index).LocalName().c_str());
    const std::string name = "mode" + std::to_string(static_cast<int>(mode));
    all.push_back({"file://" + page, shots + "/" + name + ".png", shots + "/" + name + ".json", true});
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i].pid = Spawn(ShotCommand(all[i], height_, scratch_ / ("profile" + std::to_string(i)), isolate));
  }
  for (Shot& shot : all) EXPECT_TRUE(Succeeded(shot.pid)) << shot.url;

  // QVL_KEEP_SHOTS=DIR keeps every picture for a look.
  if (const char* keep = std::getenv("QVL_KEEP_SHOTS")) {
    fs::create_directories(keep);
    for (const Shot& shot : all) {
      fs::copy_file(shot.png, fs::path(keep) / fs::path(shot.png).filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  RgbImage site;
  std::string why;
  ASSERT_TRUE(ReadPng(all[0].png, site, why)) << all[0].png << ": " << why;
  ASSERT_EQ(site.width, kWidth);
  // Blank pictures would match as well: the site itself must show its cases.
  EXPECT_GT(testing_support::InkedPixels(site), 10000);
  const std::string siteHost = nginx.Url("");
  for (std::size_t i = 1; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].url);
    RgbImage copy;
    ASSERT_TRUE(ReadPng(all[i].png, copy, why)) << all[i].png << ": " << why;
    const long different = testing_support::DifferentPixels(site, copy, 24);
    if (different > kPixelsAllowedToDiffer) {
      const fs::path kept = fs::temp_directory_path() / "qvl-browser-render";
      fs::create_directories(kept);
      fs::copy_file(all[0].png, kept / "site.png", fs::copy_options::overwrite_existing);
      fs::copy_file(all[i].png, kept / fs::path(all[i].png).filename(), fs::copy_options::overwrite_existing);
      ADD_FAILURE() << different << " pixels differ; the pictures are kept in " << kept;
    }
    EXPECT_EQ(ReadWholeFile(all[i].netLog).find(siteHost.substr(7)), std::string::npos)
        << "the copy asked the site for something";
  }
}

// With scripts on, in the server's layout (a new mirror's): a link the page's
// script builds from the page's place opens the stored page, the search
// form submits to the stored search page, the lazy image the script swaps
// in shows, and the script its src names ran; no request leaves the copy. A
// file that failed is linked on the web.
TEST_F(BrowserRenderTest, ThePagesScriptsFindTheStoredFilesOffLine) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed";
  ASSERT_FALSE(NginxSiteServer::Program().empty()) << "nginx is needed for this test";
  const std::string dir = scratch_ / "dom";
  fs::create_directories(dir);
  if (!ChromiumStarts(dir, scratch_ / "profile-probe")) GTEST_SKIP() << "chromium cannot start here";
  const bool isolate = Succeeded(Spawn({"unshare", "-n", "true"}));
  NginxSiteServer nginx(OfflineSiteRoot(), scratch_ / "nginx", testing_support::OfflineSiteLocations());
  ASSERT_TRUE(nginx.Running());
  testing_support::AdmitOfflineSiteFiles(AddEntry(nginx.Url("/scripted.htm"), 3));
  testing_support::AdmitOfflineSiteFiles(AddEntry(nginx.Url("/failed.htm"), 3));
  UseStorageMode(TStorageMode::smLong);
  Crawl(true);
  // A file that failed is linked on the web, not at a file never written; a
  // page that failed has its error page.
  const std::string failed = ReadWholeFile(base_ + "/127.0.0.1/failed.htm");
  EXPECT_NE(failed.find("<img src=\"" + nginx.Url("/img/missing.png") + "\" "), std::string::npos) << failed;
  EXPECT_NE(failed.find("<a href=\"missing.htm\" "), std::string::npos) << failed;
  EXPECT_TRUE(fs::is_regular_file(base_ + "/127.0.0.1/missing.htm"));

  const std::string expected = "<p id=\"state\">built-link lazy script-src search?q=lazy</p>";
  const std::string copy = base_ + "/127.0.0.1/scripted.htm";
  ASSERT_TRUE(fs::is_regular_file(copy));
  // The script reached the copy byte for byte, its made-up links included.
  EXPECT_NE(ReadWholeFile(copy).find("'<a href=\"${f}.htm\"></a>'"), std::string::npos);
  struct Run {
    Shot shot;
    std::string dom;
    pid_t pid = -1;
  } runs[] = {{{nginx.Url("/scripted.htm"), dir + "/site.png", dir + "/site.json"}, dir + "/site.html"},
              {{"file://" + copy, dir + "/copy.png", dir + "/copy.json", true}, dir + "/copy.html"}};
  for (Run& run : runs) {
    run.pid = Spawn(DomCommand(run.shot, kFrameHeight,
                               scratch_ / ("profile-" + fs::path(run.dom).stem().string()), isolate),
                    run.dom);
  }
  for (Run& run : runs) {
    ASSERT_TRUE(Succeeded(run.pid)) << run.shot.url;
    EXPECT_NE(ReadWholeFile(run.dom).find(expected), std::string::npos) << run.shot.url << ":\n"
                                                                        << ReadWholeFile(run.dom);
  }
  EXPECT_EQ(ReadWholeFile(runs[1].shot.netLog).find(nginx.Url("").substr(7)), std::string::npos)
      << "the copy asked the site for something";
}

}  // namespace
}  // namespace qvl
