// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/qvl_process.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using qvl::testing_support::Reply;
using testing_support::QvlProcess;
using testing_support::QvlResult;
using testing_support::RunQvl;

// True for a file and a directory alike, since stat succeeds on both.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A file that cannot be opened gives an empty string, so a check that some text is absent also
// passes when there is no file.
std::string Contents(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

class QvlMirror : public ::testing::Test {
 protected:
  // Four addresses in all: the starting page leads to a.htm and the logo, and a.htm leads to
  // b.htm. The link back home and the fragment in b.htm#x add none, which is why the tests count
  // to 4.
  void SetUp() override {
    server_.Route(
        "/",
        Reply::Html(
            "<html><title>Home &amp; away</title><a href=\"a.htm\">a</a> <img src=\"i/logo.gif\"></html>"));
    server_.Route("/a.htm", Reply::Html("<html><a href=\"/\">home</a> <a href=\"b.htm#x\">b</a></html>"));
    server_.Route("/b.htm", Reply::Html("<html>end</html>"));
    server_.Route("/i/logo.gif", Reply::Status(200, {{"Content-Type", "image/gif"}}, "GIF89a"));
  }
  std::string Home() { return home_.Path(); }
  QvlResult Run(const std::vector<std::string>& args) { return RunQvl(args, Home(), work_.Path()); }
  std::string Site() { return work_ / "site"; }
  std::string HostDir() { return Site() + "/127.0.0.1"; }

  qvl::testing_support::TestHttpServer server_;
  qvl::testing_support::ScratchDir home_;
  qvl::testing_support::ScratchDir work_;
};

// A crawl from the command line asks the desktop nothing: looking for its
// web browser would start xdg-settings (and the session bus) on every run.
TEST_F(QvlMirror, AMirrorStartsNoDesktopProgram) {
  const std::string bin = work_ / "bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  const std::string mark = work_ / "asked";
  for (const char* name : {"xdg-settings", "x-www-browser"}) {
    const std::string program = bin + "/" + name;
    std::FILE* file = std::fopen(program.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "#!/bin/sh\necho %s >> '%s'\n", name, mark.c_str());
    ASSERT_EQ(std::fclose(file), 0);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  }
  const char* path = std::getenv("PATH");
  qvl::testing_support::ScopedEnv searched("PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  qvl::testing_support::ScopedEnv browser("BROWSER", nullptr);
  ASSERT_EQ(Run({"mirror", server_.Url("/"), "site"}).status, 0);
  EXPECT_FALSE(Exists(mark));
  // Showing the preferences does look: the browser is one of them.
  ASSERT_EQ(Run({"prefs"}).status, 0);
  EXPECT_TRUE(Exists(mark));
}

// --storage chooses another layout for a new mirror, and a mirror made so
// keeps it when it is run again without the option.
TEST_F(QvlMirror, StorageChoosesTheLayoutAndTheMirrorKeepsIt) {
  ASSERT_EQ(Run({"mirror", server_.Url("/"), "site", "--storage", "short"}).status, 0);
  EXPECT_TRUE(Exists(HostDir() + "/logo.gif"));
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.b1"));
  ASSERT_EQ(Run({"mirror", server_.Url("/"), "site"}).status, 0);
  EXPECT_FALSE(Exists(Site() + "/127.0.0.1.b2")) << "a mirror keeps the layout it was made with";
}

TEST_F(QvlMirror, MirrorsASiteThenUpdatesIt) {
  const QvlResult first = Run({"mirror", server_.Url("/"), "site"});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("fetched       " + server_.Url("/a.htm")), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("4 of 4 addresses stored."), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("Vix Quorvalen - Copying pages\n"), 0u) << first.out;
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.QVL"));
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.htm")) << "index page";
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.log"));
  EXPECT_TRUE(Exists(HostDir() + "/a.htm"));
  // A new mirror keeps the server's layout.
  EXPECT_TRUE(Exists(HostDir() + "/i/logo.gif"));
  EXPECT_NE(Contents(HostDir() + "/a.htm").find("href=\"b.htm#x\""), std::string::npos)
      << Contents(HostDir() + "/a.htm");
  EXPECT_TRUE(Exists(Home() + "/cache/quorvalen/hostcache.b"))
      << "the host cache is kept for the next run, also when it is the first write there";

  // The second run reuses the project and finds every copy still fresh.
  const std::size_t requests = server_.RequestCount();
  const QvlResult again = Run({"mirror", server_.Url("/"), "site"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(server_.RequestCount(), requests) << "fresh copies are not fetched again";
  EXPECT_NE(again.out.find("fresh         " + server_.Url("/a.htm")), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("4 addresses: 0 fetched, 4 fresh, 0 failed, 0 not modified"), std::string::npos)
      << again.out;
  const QvlResult pages = Run({"pages", "site/127.0.0.1.QVL"});
  EXPECT_EQ(pages.status, 0);
  EXPECT_NE(pages.out.find("Home & away\n"), std::string::npos) << pages.out;
  const QvlResult list = Run({"list", "site/127.0.0.1.QVL"});
  const std::size_t row = list.out.find(server_.Url("/") + " ");
  EXPECT_NE(list.out.find("Home & away\n", row), std::string::npos)
      << "the starting page's title is kept as the entry's description\n"
      << list.out;
  EXPECT_NE(pages.out.find("  " + server_.Url("/a.htm")), std::string::npos) << pages.out;

  // Moved away, the mirror is updated where it now lies.
  ASSERT_EQ(::rename(Site().c_str(), (work_ / "moved").c_str()), 0);
  const QvlResult moved = Run({"mirror", server_.Url("/"), "moved", "--remove-unused=yes"});
  EXPECT_EQ(moved.status, 0) << moved.out << moved.err;
  EXPECT_FALSE(Exists(Site())) << "the old place is not made again";
  EXPECT_TRUE(Exists(work_ / "moved/127.0.0.1.log"));
  EXPECT_NE(moved.err.find("is now kept in " + (work_ / "moved")), std::string::npos) << moved.err;
  EXPECT_NE(moved.err.find("--remove-unused has no effect"), std::string::npos) << moved.err;
}

TEST_F(QvlMirror, AFailedAddressGivesStatusOneAndSaysWhy) {
  // Replaces the page from SetUp before the first run, so no good copy of b.htm ever exists in
  // this test.
  server_.Route("/b.htm", Reply::Status(404));
  const QvlResult result = Run({"mirror", server_.Url("/"), "site"});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("failed        " + server_.Url("/b.htm") + ": HTTP 404"), std::string::npos)
      << result.out;
  EXPECT_NE(Contents(Site() + "/127.0.0.1.log").find("404"), std::string::npos);
  EXPECT_NE(result.out.find("4 addresses: 3 fetched, 0 fresh, 1 failed"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("are in " + Site() + "/127.0.0.1.log"), std::string::npos) << result.out;
  // Only a.htm links to b.htm, hence one link in one page.
  EXPECT_NE(result.out.find("1 link in 1 page leads to 1 failed address; they work after the next successful "
                            "update"),
            std::string::npos)
      << result.out;

  // Quiet leaves out the progress, never a failure.
  const QvlResult quiet = Run({"update", "site/127.0.0.1.QVL", "--quiet"});
  // The page still answers 404, so the update fails again; with --quiet the failure is looked for
  // on standard error.
  EXPECT_EQ(quiet.status, 1);
  EXPECT_NE(quiet.err.find("failed " + server_.Url("/b.htm") + ": HTTP 404"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.out.find("fresh  "), std::string::npos) << quiet.out;
}

// An update tells its four outcomes apart, address by address and in sum.
TEST_F(QvlMirror, AnUpdateSaysWhatWasFetchedNotModifiedFreshOrFailed) {
  server_.Route("/", Reply::Html("<html><a href=\"changed.htm\">1</a> <a href=\"same.htm\">2</a> "
                                 "<a href=\"fresh.htm\">3</a> <a href=\"flaky.htm\">4</a></html>"));
  for (const char* page : {"/changed.htm", "/fresh.htm", "/flaky.htm"})
    server_.Route(page, Reply::Html("page"));
  server_.Route("/same.htm", qvl::testing_support::NotModifiedWhenAsked(Reply::Html("same")));
  ASSERT_EQ(Run({"mirror", server_.Url("/"), "site"}).status, 0);
  ASSERT_EQ(Run({"set", "site/127.0.0.1.QVL", "--days", "1"}).status, 0);
  // Every copy but fresh.htm is due again.
  for (const char* name : {"127_0_0_1.htm", "changed.htm", "same.htm", "flaky.htm"}) {
    const std::string path = HostDir() + "/" + name;
    const timespec old[2] = {{std::time(nullptr) - 3 * 86400, 0}, {std::time(nullptr) - 3 * 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0) << path;
  }
  server_.Route("/flaky.htm", Reply::Status(500));

  const QvlResult update = Run({"update", "site/127.0.0.1.QVL"});
  EXPECT_EQ(update.status, 1) << update.out << update.err;
  for (const auto& [word, page] :
       {std::pair{"fetched     ", "/changed.htm"}, std::pair{"not modified", "/same.htm"},
        std::pair{"fresh       ", "/fresh.htm"}, std::pair{"failed      ", "/flaky.htm"}}) {
    EXPECT_NE(update.out.find(std::string(word) + "  " + server_.Url(page)), std::string::npos)
        << page << "\n"
        << update.out;
  }
  EXPECT_NE(update.out.find("5 addresses: 2 fetched, 1 fresh, 1 failed, 1 not modified, 0 cancelled"),
            std::string::npos)
      << update.out;
  EXPECT_EQ(Contents(HostDir() + "/flaky.htm"), "page") << "the good copy stays";
}

TEST_F(QvlMirror, InterruptCancelsAndStillRunsTheEnding) {
  // A page that trickles in keeps the crawl busy while the interrupt comes.
  server_.Route("/b.htm", Reply::Html(std::string(4000, 'x')).InPieces(100, 200));
  QvlProcess process({"mirror", server_.Url("/"), "site"}, Home(), work_.Path());
  ASSERT_TRUE(process.WaitForOutput("fetched       " + server_.Url("/a.htm"), 20000));
  process.Signal(SIGINT);
  const QvlResult result = process.Finish();
  EXPECT_EQ(result.status, 130) << result.out << result.err;
  EXPECT_NE(result.err.find("cancelling"), std::string::npos) << result.err;
  // What the cancel cut short is cancelled, in its line and in the tally,
  // never failed.
  int cancelledLines = 0;
  for (std::size_t at = result.out.find("\ncancelled     "); at != std::string::npos;
       at = result.out.find("\ncancelled     ", at + 1))
    ++cancelledLines;
  EXPECT_EQ(result.out.find("failed      "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" 0 failed, 0 not modified, " + std::to_string(cancelledLines) + " cancelled\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.log")) << "the ending ran: log";
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.htm")) << "the ending ran: index page";
  EXPECT_TRUE(Exists(Site() + "/127.0.0.1.b2")) << "the ending ran: database";
  EXPECT_EQ(Contents(HostDir() + "/b.htm").find("xxxxxxxxxx"), std::string::npos)
      << "no partial file: at most the error page";
}

}  // namespace
}  // namespace qvl
