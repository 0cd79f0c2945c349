// SPDX-License-Identifier: GPL-3.0-or-later
// What a copy looks like after things go wrong: outages, kills, a second
// crawl, damaged or unsaveable files, redirects that change, a copied
// mirror. Each row runs qvl against the loopback server as a user would,
// then compares every stored file with what the server holds: each file
// holds its own address's content, good copies byte for byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "net/host_cache.h"
#include "project/project.h"
#include "project/project_file.h"
#include "support/qvl_process.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using qvl::testing_support::Reply;
using testing_support::QvlProcess;
using testing_support::QvlResult;
using testing_support::ReadWholeFile;
namespace fs = std::filesystem;

// Every page names itself, so a page stored under another's address shows.
std::string Marker(const std::string& path) { return "[[" + path + "]]"; }

// The server, its site, the user's directories and the checks.
class Harness {
 public:
  // A page whose body names it and links to links.
  void Page(const std::string& path, const std::vector<std::string>& links = {}) {
    // Links are written as given, as target and as text, so rows can look for a link's name in a
    // stored page. The title holds the path without brackets and therefore does not count as a
    // marker.
    std::string body = "<html><head><title>" + path + "</title></head><body><p>" + Marker(path) + "</p>";
    for (const auto& link : links) body += "<a href=\"" + link + "\">" + link + "</a>\n";
    Serve(path, body + "</body></html>", "text/html");
  }
  // Records the file in site_ as well as routing it. Rows that call server_.Route directly change
  // only the answer: Recover and CopyProblems go on using what was recorded here.
  void Serve(const std::string& path, const std::string& body, const std::string& type) {
    site_[path] = {body, type};
    server_.Route(path, Reply::Status(200, {{"Content-Type", type}}, body));
  }
  // Every address of the site answers with reply until Recover().
  void Outage(const Reply& reply = Reply::Status(503)) {
    // Only the routes change. site_ keeps the good bodies, which Recover needs to bring the site
    // back and CopyProblems needs to judge the copy during the outage.
    for (const auto& [path, file] : site_) server_.Route(path, reply);
  }
  void Recover() {
    // This also replaces slow or broken replies that a row routed by hand, as long as their
    // address is recorded in site_.
    for (const auto& [path, file] : site_)
      server_.Route(path, Reply::Status(200, {{"Content-Type", file.type}}, file.body));
  }

  QvlResult Run(const std::vector<std::string>& args) {
    return testing_support::RunQvl(args, home_.Path(), work_.Path());
  }
  QvlResult Mirror(const std::string& dir = "site", std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"mirror", server_.Url("/"), dir, "--remove-unused=no",
                                     "--storage=short"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  QvlResult Update(std::vector<std::string> more = {}, const std::string& dir = "site") {
    std::vector<std::string> args = {"update", Project(dir)};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  void Set(const std::vector<std::string>& options, const std::string& dir = "site") {
    std::vector<std::string> args = {"set", Project(dir)};
    args.insert(args.end(), options.begin(), options.end());
    const QvlResult set = Run(args);
    ASSERT_EQ(set.status, 0) << set.err;
  }

  std::string Dir(const std::string& dir = "site") const { return work_ / dir; }
  std::string Project(const std::string& dir = "site") const { return Dir(dir) + "/127.0.0.1.QVL"; }
  std::string Database(const std::string& dir = "site") const { return Dir(dir) + "/127.0.0.1.b1"; }
  std::string Stored(const std::string& path, const std::string& dir = "site") const {
    // The database is loaded anew on each call, so the answer reflects what qvl last saved. The
    // state of the record is not looked at: an address whose last fetch failed still gives the
    // file it has. Without a database or a record the result is empty.
    UrlDatabase database;
    if (database.Load(Database(dir).c_str()) != DatabaseLoad::Loaded) return "";
    const int index = database.Find(server_.Url(path).c_str());
    if (index < 0) return "";
    return ReadWholeFile(LocalFileOf(database.Get(index), dir));
  }
  std::string LocalFileOf(const UrlRecord& record, const std::string& dir) const {
    // The short storage mode is fixed here. A row that mirrored in another mode would have its
    // files looked for in the wrong place.
    const StorageLayout layout =
        MakeStorageLayout(Dir(dir).c_str(), Project(dir).c_str(), TStorageMode::smShort, "");
    return LocalPath(layout, record.Url().c_str(), record.LocalName().c_str());
  }
  // The path on the server of a recorded address.
  std::string ServerPath(const std::string& url) const {
    // rfind with position 0 is a test for the prefix. An address on another server gives an empty
    // path, which site_ does not hold, so CopyProblems checks no content for it, and StoredPaths
    // counts all such addresses as one entry.
    const std::string root = server_.Url("");
    if (url.rfind(root, 0) != 0) return "";
    const std::string path = url.substr(root.size());
    return path.empty() ? "/" : path;
  }

  // Every file the database names holds its own address's content: a page
  // its own marker and no other, any other file the server's bytes. A
  // Stored record's file is there.
  std::vector<std::string> CopyProblems(const std::string& dir = "site") const {
    std::vector<std::string> problems;
    UrlDatabase database;
    if (database.Load(Database(dir).c_str()) != DatabaseLoad::Loaded) return {"no database"};
    for (int i = 0; i < database.Count(); ++i) {
      const UrlRecord& record = database.Get(i);
      const std::string file = LocalFileOf(record, dir);
      const std::string path = ServerPath(record.Url());
      if (!fs::exists(file)) {
        if (record.state == UrlState::Stored) problems.push_back(path + ": Stored, but no file");
        continue;
      }
      const std::string held = ReadWholeFile(file);
      const auto served = site_.find(path);
      if (served == site_.end()) continue;
      if (served->second.type != "text/html") {
        if (held != served->second.body) problems.push_back(path + ": not the server's bytes");
        continue;
      }
      if (held.find(Marker(path)) == std::string::npos && record.state == UrlState::Stored) {
        problems.push_back(path + ": Stored, but does not hold its page");
      }
      for (const auto& [other, unused] : site_) {
        if (other != path && held.find(Marker(other)) != std::string::npos) {
          problems.push_back(path + ": holds the page of " + other);
        }
      }
    }
    return problems;
  }
  std::set<std::string> RequestedSince(std::size_t first) const {
    std::set<std::string> paths;
    const auto requests = server_.Requests();
    for (std::size_t i = first; i < requests.size(); ++i) paths.insert(requests[i].path);
    return paths;
  }
  std::set<std::string> StoredPaths(const std::string& dir = "site") const {
    std::set<std::string> paths;
    UrlDatabase database;
    if (database.Load(Database(dir).c_str()) != DatabaseLoad::Loaded) return paths;
    for (int i = 0; i < database.Count(); ++i) {
      if (database.Get(i).state == UrlState::Stored) paths.insert(ServerPath(database.Get(i).Url()));
    }
    return paths;
  }
  // A site of n pages below one hub, each answered after pauseMs.
  void ManyPages(int n, int pauseMs) {
    std::vector<std::string> links;
    for (int i = 0; i < n; ++i) links.push_back("p" + std::to_string(i) + ".htm");
    Page("/", links);
    for (int i = 0; i < n; ++i) {
      const std::string path = "/p" + std::to_string(i) + ".htm";
      Page(path);
      if (pauseMs > 0) {
        server_.Route(path, Reply::Status(200, {{"Content-Type", "text/html"}}, site_[path].body)
                                .InPieces(site_[path].body.size(), pauseMs));
      }
    }
  }
  // A mirror of the small site whose gone.htm the start page no longer
  // links to, with removal on and every copy due.
  void CopyWithAPageAboutToGo() {
    Page("/", {"a.htm", "logo.gif", "gone.htm"});
    Page("/a.htm", {"/"});
    Page("/gone.htm");
    Serve("/logo.gif", std::string("GIF89a\0\x01\x02", 9), "image/gif");
    ASSERT_EQ(Mirror().status, 0);
    Set({"--days", "0", "--remove-unused", "yes"});
    Page("/", {"a.htm", "logo.gif"});
  }
  void SmallSite() {
    Page("/", {"a.htm", "logo.gif"});
    Page("/a.htm", {"/"});
    Serve("/logo.gif", std::string("GIF89a\0\x01\x02", 9), "image/gif");
  }

  struct File {
    std::string body;
    std::string type;
  };
  qvl::testing_support::TestHttpServer server_;
  qvl::testing_support::ScratchDir home_;
  qvl::testing_support::ScratchDir work_;
  std::map<std::string, File> site_;
};

// The crawl's temporary directory on another file system than the copy, so
// that a stored file is copied into place, not renamed: a tmpfs when root,
// else a directory of /dev/shm when that is another file system. Unmounted
// when it goes.
class CacheElsewhere {
 public:
  explicit CacheElsewhere(const Harness& t) : cache_(t.home_ / "cache") {
    fs::create_directories(cache_);
    if (::geteuid() == 0 && std::system(("mount -t tmpfs tmpfs " + cache_ + " 2>/dev/null").c_str()) == 0) {
      mounted_ = true;
    } else if (OnOtherFileSystem("/dev/shm", t.work_.Path())) {
      char name[] = "/dev/shm/qvl-cache-XXXXXX";
      if (::mkdtemp(name) != nullptr) {
        elsewhere_ = name;
        fs::remove(cache_);
        fs::create_directory_symlink(elsewhere_, cache_);
      }
    }
  }
  ~CacheElsewhere() {
    if (mounted_) std::system(("umount " + cache_).c_str());
    if (!elsewhere_.empty()) fs::remove_all(elsewhere_);
  }
  bool Ready() const { return mounted_ || !elsewhere_.empty(); }

 private:
  static bool OnOtherFileSystem(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev != second.st_dev && ::access(a.c_str(), W_OK) == 0;
  }
  std::string cache_;
  std::string elsewhere_;
  bool mounted_ = false;
};

// A file outside the copy, with its content and date, to see that nothing
// reached it.
struct OutsideFile {
  std::string path;
  std::string content;
  fs::file_time_type date;
};
OutsideFile PlantOutside(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  const auto date = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
  fs::last_write_time(path, date);
  return {path, content, date};
}
std::vector<std::string> Touched(const std::vector<OutsideFile>& files) {
  std::vector<std::string> touched;
  for (const OutsideFile& file : files) {
    if (!fs::exists(file.path)) {
      touched.push_back(file.path + " was removed");
    } else if (ReadWholeFile(file.path) != file.content) {
      touched.push_back(file.path + " was written");
    } else if (fs::last_write_time(file.path) != file.date) {
      touched.push_back(file.path + " was dated");
    }
  }
  return touched;
}
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The name becomes part of the test name, so it has to be unique and may hold only letters, digits
// and underscores. The steps get a Harness of their own and share nothing with other rows.
struct Row {
  const char* name;
  std::function<void(Harness&)> steps;
};

const Row kRows[] = {
    {"RepeatedFailuresAndRebuildsKeepTheGoodCopy",
     [](Harness& t) {
       t.SmallSite();
       // A server in trouble answers with an error; one that is gone answers nothing.
       const std::pair<const char*, Reply> outages[] = {{"status503", Reply::Status(503)},
                                                        {"hangup", Reply::Hangup()}};
       for (const auto& [dir, outage] : outages) {
         SCOPED_TRACE(dir);
         t.Recover();
         ASSERT_EQ(t.Mirror(dir).status, 0);
         // With 0 days every file is due at once. Otherwise the updates would take the fresh files
         // as they are and never meet the outage.
         t.Set({"--days", "0"}, dir);
         const std::string page = t.Stored("/a.htm", dir), logo = t.Stored("/logo.gif", dir),
                           start = t.Stored("/", dir);
         // Stored returns empty text for a missing record, and two empty texts would compare equal
         // below, so there has to be a real page to start from.
         ASSERT_NE(page.find(Marker("/a.htm")), std::string::npos);
         t.Outage(outage);
         // The update after the rebuild starts from the records the rebuild left, so a good copy
         // forgotten there would show at the latest then.
         for (const char* command : {"update", "update", "rebuild", "update"}) {
           SCOPED_TRACE(command);
           EXPECT_EQ(t.Run({command, t.Project(dir)}).status, 1);
           EXPECT_EQ(t.Stored("/a.htm", dir), page);
           EXPECT_EQ(t.Stored("/logo.gif", dir), logo);
           EXPECT_EQ(t.Stored("/", dir), start);
         }
         t.Recover();
         EXPECT_EQ(t.Update({}, dir).status, 0);
       }
     }},
    {"AFailedHubKeepsWhatItLinksToWithRemovalOn",
     [](Harness& t) {
       t.Page("/", {"hub.htm"});
       t.Page("/hub.htm", {"c1.htm", "c2.htm", "c3.htm"});
       for (const char* child : {"/c1.htm", "/c2.htm", "/c3.htm"}) t.Page(child);
       ASSERT_EQ(t.Mirror().status, 0);
       t.Set({"--days", "0", "--remove-unused", "yes"});
       // The three children are linked from the hub alone. While it answers 503, only its stored
       // copy still names them, and removal must not take them for unused.
       t.server_.Route("/hub.htm", Reply::Status(503));
       EXPECT_EQ(t.Update({"--remove-unused=yes"}).status, 1);
       EXPECT_NE(t.Stored("/hub.htm").find("c2.htm"), std::string::npos);
       for (const char* child : {"/c1.htm", "/c2.htm", "/c3.htm"}) {
         EXPECT_NE(t.Stored(child).find(Marker(child)), std::string::npos) << child << " was removed";
       }
     }},
    {"TerminatedCrawlEndsAndTheNextFetchesOnlyTheRest",
     [](Harness& t) {
       t.ManyPages(40, 40);
       // timeout and systemd send SIGTERM, a closed terminal SIGHUP; a
       // second Ctrl-C must not cut the ending short either.
       const std::pair<const char*, std::vector<int>> endings[] = {
           {"sigterm", {SIGTERM}}, {"sighup", {SIGHUP}}, {"sigint-twice", {SIGINT, SIGINT}}};
       for (const auto& [dir, signals] : endings) {
         SCOPED_TRACE(dir);
         QvlProcess crawl({"mirror", t.server_.Url("/"), dir, "--connections", "2", "--storage=short"},
                          t.home_.Path(), t.work_.Path());
         ASSERT_TRUE(crawl.WaitForOutput("p5.htm", 20000));
         for (int signal : signals) {
           crawl.Signal(signal);
           // Apart, so that the second is not merged into the first.
           std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
         const QvlResult ended = crawl.Finish();
         EXPECT_EQ(ended.status, 130) << ended.err;
         EXPECT_TRUE(fs::exists(t.Dir(dir) + "/127.0.0.1.htm")) << "the ending ran: the index page is there";
         const std::set<std::string> stored = t.StoredPaths(dir);
         EXPECT_GE(stored.size(), 5u);
         EXPECT_LT(stored.size(), 41u) << "the crawl ended early";
         const std::size_t before = t.server_.RequestCount();
         EXPECT_EQ(t.Update({}, dir).status, 0);
         for (const std::string& path : t.RequestedSince(before)) {
           EXPECT_TRUE(path == "/" || stored.count(path) == 0) << path << " was stored, yet fetched again";
         }
         EXPECT_EQ(t.StoredPaths(dir).size(), 41u);
       }
     }},
    {"KilledCrawlLosesNoMoreThanTheLastCheckpoint",
     [](Harness& t) {
       t.ManyPages(700, 0);
       t.server_.Route("/p699.htm", Reply::Silent());
       QvlProcess crawl({"mirror", t.server_.Url("/"), "site", "--storage=short"}, t.home_.Path(),
                        t.work_.Path());
       // Past 500 finished addresses the database has been saved.
       ASSERT_TRUE(crawl.WaitForOutput("p600.htm", 30000));
       for (int i = 0; i < 200 && t.StoredPaths().size() < 500; ++i) {
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
       }
       crawl.Signal(SIGKILL);
       EXPECT_EQ(crawl.Finish().status, 128 + SIGKILL);
       const std::set<std::string> stored = t.StoredPaths();
       EXPECT_GE(stored.size(), 500u);
       t.Serve("/p699.htm", t.site_["/p699.htm"].body, "text/html");
       const std::size_t before = t.server_.RequestCount();
       EXPECT_EQ(t.Update().status, 0);
       for (const std::string& path : t.RequestedSince(before)) {
         EXPECT_TRUE(path == "/" || stored.count(path) == 0) << path << " was stored, yet fetched again";
       }
       EXPECT_EQ(t.StoredPaths().size(), 701u);
       int leftovers = 0;
       for (const auto& entry : fs::directory_iterator(t.home_ / "cache/quorvalen")) {
         leftovers += entry.path().filename().string().rfind("run-", 0) == 0;
       }
       EXPECT_EQ(leftovers, 0) << "the killed crawl's temporary directory is removed";
     }},
    {"AKilledCrawlKeepsTheValidatorsOfItsLastCheckpoint",
     [](Harness& t) {
       t.ManyPages(700, 0);
       // Every page names its version and answers a question about it.
       std::atomic<int> notModified{0};
       for (int i = 0; i < 700; ++i) {
         const std::string path = "/p" + std::to_string(i) + ".htm";
         const std::string body = t.site_[path].body;
         const std::string tag = "\"v" + std::to_string(i) + "\"";
         t.server_.Route(path, [body, tag, &notModified](const testing_support::ReceivedRequest& r) {
           if (r.Header("If-None-Match") == tag) {
             ++notModified;
             return Reply::Status(304, {{"ETag", tag}}, "");
           }
           return Reply::Status(200, {{"Content-Type", "text/html"}, {"ETag", tag}}, body);
         });
       }
       t.server_.Route("/p699.htm", Reply::Silent());
       QvlProcess crawl({"mirror", t.server_.Url("/"), "site"}, t.home_.Path(), t.work_.Path());
       // Past 500 finished addresses the database has been saved.
       ASSERT_TRUE(crawl.WaitForOutput("p600.htm", 30000));
       crawl.Signal(SIGKILL);
       EXPECT_EQ(crawl.Finish().status, 128 + SIGKILL);
       t.Serve("/p699.htm", t.site_["/p699.htm"].body, "text/html");
       t.Set({"--days", "0"});
       EXPECT_EQ(t.Update().status, 0);
       // What the checkpoint held is asked about, not fetched again.
       EXPECT_GE(notModified.load(), 499);
     }},
    {"AKillMidTransferLeavesAPartTheUpdateAsksOnlyTheRestOf",
     [](Harness& t) {
       // Shared with the route, which outlives this function.
       const auto file = std::make_shared<std::string>(3 << 20, '\0');
       std::string& big = *file;
       for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + i / 1000) & 0xff);
       t.Page("/", {"big.bin"});
       // The first answer stops after 2 MiB and keeps the connection open;
       // later ones give the rest the Range asks for.
       const auto asked = std::make_shared<std::atomic<int>>(0);
       t.server_.Route("/big.bin", [file, asked](const testing_support::ReceivedRequest& r) {
         const std::string& big = *file;
         const std::vector<std::pair<std::string, std::string>> plain = {{"ETag", "\"b1\""}};
         if ((*asked)++ == 0) {
           return Reply::Status(200, {{"ETag", "\"b1\""}, {"Content-Length", std::to_string(big.size())}},
                                big.substr(0, 2 << 20))
               .Hold();
         }
         const std::string range = r.Header("Range");
         if (range.empty() || r.Header("If-Range") != "\"b1\"") return Reply::Status(200, plain, big);
         const std::size_t from = std::stoul(range.substr(range.find('=') + 1));
         return Reply::Status(
             206,
             {{"ETag", "\"b1\""},
              {"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(big.size() - 1) + "/" +
                                    std::to_string(big.size())}},
             big.substr(from));
       });
       QvlProcess crawl({"mirror", t.server_.Url("/"), "site", "--storage=short", "--all-files"},
                        t.home_.Path(), t.work_.Path());
       const std::string parts = t.Dir() + "/127.0.0.1.parts";
       // Killed once most of what was sent is on the disk and its record beside it.
       bool arrived = false;
       for (int i = 0; i < 3000 && !arrived; ++i) {
         std::error_code error;
         for (fs::directory_iterator it(parts, error), end; it != end; it.increment(error)) {
           const fs::path record = fs::path(it->path()).replace_extension(".about");
           if (it->path().extension() == ".part" && it->file_size(error) >= (1u << 20) && fs::exists(record))
             arrived = true;
         }
         if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(2));
       }
       ASSERT_TRUE(arrived);
       crawl.Signal(SIGKILL);
       EXPECT_EQ(crawl.Finish().status, 128 + SIGKILL);
       std::uintmax_t kept = 0;
       for (const auto& entry : fs::directory_iterator(parts)) {
         if (entry.path().extension() == ".part") kept = entry.file_size();
       }
       ASSERT_GE(kept, 1u << 20);
       const std::size_t before = t.server_.RequestCount();
       EXPECT_EQ(t.Update().status, 0);
       EXPECT_TRUE(t.Stored("/big.bin") == big) << "the stored file is not the server's";
       std::string asks;
       for (const auto& request : t.server_.Requests()) {
         if (request.path == "/big.bin") asks = request.Header("Range");
       }
       EXPECT_EQ(asks, "bytes=" + std::to_string(kept) + "-");
       EXPECT_GT(t.server_.RequestCount(), before);
       EXPECT_FALSE(fs::exists(parts));
     }},
    {"AKilledUpdateLeavesNoFileToTheWrongAddress",
     [](Harness& t) {
       // Pages of one name: each new address is named after those recorded.
       const auto links = [](const char* prefix, int n) {
         std::vector<std::string> list;
         for (int i = 0; i < n; ++i) list.push_back(prefix + std::to_string(i) + "/index.htm");
         return list;
       };
       // All twelve pages are called index.htm, so their local names have to be made distinct, and
       // which one gets which name depends on the order in which they are found.
       const std::vector<std::string> old = links("d", 4), added = links("e", 8);
       for (const auto& link : old) t.Page("/" + link);
       t.Page("/", old);
       ASSERT_EQ(t.Mirror().status, 0);
       std::vector<std::string> both = old;
       both.insert(both.end(), added.begin(), added.end());
       t.Page("/", both);
       for (const auto& link : added) {
         t.Page("/" + link);
         const std::string body = t.site_["/" + link].body;
         // Each body of 91 bytes goes out in six pieces 60 ms apart and so takes at least 300 ms,
         // which keeps the crawl busy until the kill.
         t.server_.Route("/" + link,
                         Reply::Status(200, {{"Content-Type", "text/html"}}, body).InPieces(16, 60));
       }
       // The start page is due; the rest is fresh.
       const std::string start = t.Dir() + "/127.0.0.1/127_0_0_1.htm";
       const auto due = fs::file_time_type::clock::now() - std::chrono::hours(24 * 20);
       // The age of a copy is taken from the time of its file, so setting that back is enough to
       // make this one page due. Using --days 0 would make the old pages due as well.
       fs::last_write_time(start, due);
       QvlProcess crawl({"update", t.Project(), "--connections", "2"}, t.home_.Path(), t.work_.Path());
       ASSERT_TRUE(crawl.WaitForOutput("e3/index.htm", 20000));
       crawl.Signal(SIGKILL);
       EXPECT_EQ(crawl.Finish().status, 128 + SIGKILL);
       // Killed before its first checkpoint: the database knows none of the
       // new addresses, whose files the killed crawl left fresh on disk. Now
       // the start page names them in another order, so each is named what
       // another one's file is called.
       t.Recover();
       std::vector<std::string> reversed = old;
       reversed.insert(reversed.end(), added.rbegin(), added.rend());
       t.Page("/", reversed);
       // The killed update had stored the start page anew, which made its file fresh, so it has to
       // be aged a second time.
       fs::last_write_time(start, due);
       const std::size_t before = t.server_.RequestCount();
       EXPECT_EQ(t.Update().status, 0);
       // Each added address has to be fetched, although fresh files of the killed crawl already
       // lie under these names. Taking one of them over would give an address the page of another,
       // which the markers would reveal at the end.
       for (const auto& link : added) EXPECT_EQ(t.RequestedSince(before).count("/" + link), 1u) << link;
       // The start page, four old and eight added pages make 13.
       EXPECT_EQ(t.StoredPaths().size(), 1 + old.size() + added.size());
     }},
    {"ASecondCrawlOfTheProjectIsRefusedAndTouchesNothing",
     [](Harness& t) {
       t.Page("/", {"slow.htm"});
       t.Page("/slow.htm");
       t.server_.Route(
           "/slow.htm",
           Reply::Status(200, {{"Content-Type", "text/html"}}, t.site_["/slow.htm"].body).InPieces(8, 150));
       QvlProcess first({"mirror", t.server_.Url("/"), "site", "--storage=short"}, t.home_.Path(),
                        t.work_.Path());
       ASSERT_TRUE(first.WaitForOutput(t.server_.Url("/") + "\n", 20000));
       const std::string log = ReadWholeFile(t.Dir() + "/127.0.0.1.log"),
                         project = ReadWholeFile(t.Project());
       // A mirror would also write its project file, here with another depth.
       for (const QvlResult& second : {t.Update(), t.Mirror("site", {"--levels", "2"})}) {
         EXPECT_EQ(second.status, 2);
         EXPECT_NE(second.err.find(t.Database() + " is being updated by another process (pid "),
                   std::string::npos)
             << second.err;
       }
       EXPECT_EQ(ReadWholeFile(t.Dir() + "/127.0.0.1.log"), log);
       EXPECT_EQ(ReadWholeFile(t.Project()), project);
       EXPECT_EQ(first.Finish().status, 0);
     }},
    {"ADamagedDatabaseIsSetAsideAndTheCopyRebuilt",
     [](Harness& t) {
       // Many files of one name: lost records would hand their names out again.
       std::vector<std::string> links;
       for (int i = 0; i < 12; ++i) links.push_back("d" + std::to_string(i) + "/index.htm");
       t.Page("/", links);
       for (const auto& link : links) t.Page("/" + link);
       ASSERT_EQ(t.Mirror().status, 0);
       const std::string whole = ReadWholeFile(t.Database());
       // The temporary stream is closed at the end of this statement, so the cut file is complete
       // on disk before qvl reads it.
       std::ofstream(t.Database(), std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
       // The start page is due again and now lists its links in another
       // order: lost addresses would be named otherwise, onto fresh files
       // of other addresses.
       t.Page("/", std::vector<std::string>(links.rbegin(), links.rend()));
       const std::string start = t.Dir() + "/127.0.0.1/127_0_0_1.htm";
       ASSERT_TRUE(fs::exists(start));
       // Only a start page that is fetched again brings in the new order of links; a fresh one
       // would be kept and the names would not be put to the test.
       fs::last_write_time(start, fs::file_time_type::clock::now() - std::chrono::hours(24 * 20));
       const QvlResult update = t.Update();
       EXPECT_EQ(update.status, 0) << update.err;
       EXPECT_NE(update.err.find("the URL database " + t.Database() + " is damaged; rebuilding"),
                 std::string::npos)
           << update.err;
       // The damaged file is kept byte for byte under another name. That the rebuilt records lead
       // to the right pages is left to the check at the end of the test.
       EXPECT_EQ(ReadWholeFile(t.Database() + ".damaged"), whole.substr(0, whole.size() / 2));
     }},
    {"ADatabaseThatCannotBeSavedFailsTheCrawl",
     [](Harness& t) {
       t.SmallSite();
       ASSERT_EQ(t.Mirror().status, 0);
       fs::remove(t.Database());
       fs::create_directory(t.Database());
       const QvlResult update = t.Update();
       EXPECT_EQ(update.status, 1);
       EXPECT_NE(update.err.find("the URL database " + t.Database() + " cannot be saved"), std::string::npos)
           << update.err;
       fs::remove(t.Database());
       // The files kept beside it are said too, with the reason.
       const std::string links = t.Dir() + "/127.0.0.1.lnk";
       ASSERT_EQ(t.Update().status, 0);
       fs::remove(links);
       fs::create_directory(links);
       const QvlResult again = t.Update();
       EXPECT_EQ(again.status, 1);
       EXPECT_NE(again.err.find("the page links file " + links + " cannot be saved: "), std::string::npos)
           << again.err;
       fs::remove(links);
     }},
    {"ARedirectThatWentAwayNoLongerSteersThePage",
     [](Harness& t) {
       t.Page("/", {"p.htm"});
       t.Page("/moved/p.htm", {"x.htm"});
       t.Page("/moved/x.htm");
       t.server_.Route("/p.htm", Reply::Redirect(302, t.server_.Url("/moved/p.htm")));
       ASSERT_EQ(t.Mirror().status, 0);
       // The copy of /p.htm holds the page it was redirected to, so at this point it carries the
       // marker of /moved/p.htm.
       ASSERT_NE(t.Stored("/p.htm").find(Marker("/moved/p.htm")), std::string::npos);
       // The server still answers at this address, but its marker is no longer looked for, and a
       // record left over for it is not compared with the site.
       t.site_.erase("/moved/p.htm");
       t.Page("/p.htm", {"y.htm"});
       t.Page("/y.htm");
       t.Set({"--days", "0"});
       const std::size_t before = t.server_.RequestCount();
       EXPECT_EQ(t.Update().status, 0);
       // The link y.htm has to be resolved against /p.htm. With the old redirect still in force,
       // the base would be /moved/p.htm and the crawl would ask for /moved/y.htm.
       EXPECT_EQ(t.RequestedSince(before).count("/moved/y.htm"), 0u);
       EXPECT_NE(t.Stored("/y.htm").find(Marker("/y.htm")), std::string::npos);
     }},
    {"AnOffSiteRedirectOfAnotherPageLeavesTheSiteOnSite",
     [](Harness& t) {
       qvl::testing_support::TestHttpServer elsewhere;
       elsewhere.Route("/x.htm", Reply::Html("<p>elsewhere</p>"));
       // p2.htm is found only after p1.htm went elsewhere.
       t.Page("/", {"p1.htm", "a.htm"});
       t.Page("/a.htm", {"p2.htm"});
       t.Page("/p2.htm");
       t.server_.Route(
           "/p1.htm",
           Reply::Redirect(302, "http://localhost:" + std::to_string(elsewhere.Port()) + "/x.htm"));
       // One connection takes the pages strictly one after another, seven let the redirect and the
       // other pages overlap; p2.htm must be collected both ways.
       for (const char* connections : {"1", "7"}) {
         SCOPED_TRACE(connections);
         const std::string dir = std::string("site") + connections;
         // The exit status is not checked: what counts here is that p2.htm was collected from its
         // own address.
         t.Mirror(dir, {"--connections", connections});
         EXPECT_NE(t.Stored("/p2.htm", dir).find(Marker("/p2.htm")), std::string::npos);
       }
     }},
    {"ADamagedProjectFileIsRefusedAndLeftAsItIs",
     [](Harness& t) {
       t.SmallSite();
       ASSERT_EQ(t.Mirror().status, 0);
       const std::string whole = ReadWholeFile(t.Project());
       // The loss of the very last byte has to be noticed as surely as that of two thirds. Each
       // cut is made from the whole text, not from the file shortened in the pass before.
       for (std::size_t cut : {whole.size() / 3, whole.size() - 1}) {
         std::ofstream(t.Project(), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
         for (const char* command : {"update", "mirror"}) {
           const QvlResult refused = command == std::string("update") ? t.Update() : t.Mirror();
           EXPECT_EQ(refused.status, 2) << command << " " << cut;
           EXPECT_NE(refused.err.find("127.0.0.1.QVL is damaged: "), std::string::npos) << refused.err;
           EXPECT_EQ(ReadWholeFile(t.Project()), whole.substr(0, cut)) << "nothing is written over it";
         }
       }
     }},
    {"AnEndlessBodyStopsAtTheFileLimit",
     [](Harness& t) {
       ASSERT_EQ(t.Run({"prefs", "--max-file-mb", "1"}).status, 0);
       t.Page("/", {"stream.bin", "a.htm"});
       t.Page("/a.htm");
       // The reply gives no Content-Length, so qvl cannot know the size beforehand and has to
       // count while it reads.
       Reply endless = Reply::Raw("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
       // 64 blocks of 64 KB make 4 MB, four times the limit, and Hold keeps the connection open
       // afterwards, so the body never comes to a regular end.
       for (int i = 0; i < 64; ++i) endless.Then(std::string(64 * 1024, 'x'));
       t.server_.Route("/stream.bin", endless.Hold());
       const QvlResult mirror = t.Mirror();
       EXPECT_EQ(mirror.status, 1);
       EXPECT_NE((mirror.out + mirror.err).find("larger than the limit of 1 MB per file"), std::string::npos)
           << mirror.out << mirror.err;
       EXPECT_EQ(t.Stored("/stream.bin"), "");
       EXPECT_NE(t.Stored("/a.htm").find(Marker("/a.htm")), std::string::npos);
     }},
    {"AFullDiskStopsTheCrawlAndLeavesNothingCut",
     [](Harness& t) {
       const std::string full = t.Dir("full");
       fs::create_directories(full);
       const std::string mount = "mount -t tmpfs -o size=160k tmpfs " + full + " 2>/dev/null";
       // Mounting needs root, so elsewhere the row is skipped and not failed.
       if (::geteuid() != 0 || std::system(mount.c_str()) != 0)
         GTEST_SKIP() << "no small file system to fill";
       std::vector<std::string> links;
       for (int i = 0; i < 40; ++i) links.push_back("p" + std::to_string(i) + ".htm");
       t.Page("/", links);
       for (const auto& link : links) {
         t.Page("/" + link);
         // Page comes first because it builds the body with the marker; the padding is then added
         // behind it. Forty pages of more than 6000 bytes make over 240,000 bytes, while the file
         // system holds 160 KB.
         t.Serve("/" + link, t.site_["/" + link].body + std::string(6000, ' '), "text/html");
       }
       ASSERT_EQ(t.Run({"prefs", "--min-disk", "0"}).status, 0);
       const QvlResult mirror = t.Mirror("full");
       EXPECT_EQ(mirror.status, 1);
       EXPECT_NE(mirror.err.find("the disk of " + full + " is full"), std::string::npos) << mirror.err;
       // Problems are gathered in a list and reported after the unmount, since the files vanish
       // with it. The mount point is then empty, so the check at the end of the test finds no
       // database there and passes it over.
       std::vector<std::string> problems =
           fs::exists(t.Database("full")) ? t.CopyProblems("full") : std::vector<std::string>{};
       for (const auto& entry : fs::recursive_directory_iterator(full)) {
         if (entry.is_regular_file() && entry.file_size() == 0)
           problems.push_back(entry.path().string() + " is empty");
       }
       const std::string index = ReadWholeFile(full + "/127.0.0.1.htm"),
                         log = ReadWholeFile(full + "/127.0.0.1.log");
       // On a full disk the index page and the log may be missing altogether. If they are there,
       // they have to reach their last line.
       if (!index.empty() && !index.ends_with("</html>\n")) problems.push_back("the index page is cut");
       if (!log.empty() && !log.ends_with("collected\n")) problems.push_back("the log is cut");
       if (!fs::exists(full + "/127.0.0.1.log") && mirror.out.find("127.0.0.1.log") != std::string::npos)
         problems.push_back("the summary points at a log that is not there");
       std::system(("umount " + full).c_str());
       EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
     }},
    {"AFileSizeLimitOfTheProcessLeavesNothingCut",
     [](Harness& t) {
       // Every other page is too large for the limit.
       std::vector<std::string> links;
       for (int i = 0; i < 20; ++i) links.push_back("p" + std::to_string(i) + ".htm");
       t.Page("/", links);
       for (int i = 0; i < 20; ++i) {
         const std::string path = "/" + links[static_cast<std::size_t>(i)];
         t.Page(path);
         // Even pages exceed the limit of 5000 bytes set below through their padding alone; odd
         // ones stay near 90 bytes, and the start page with its 20 links fits as well.
         if (i % 2 == 0) t.Serve(path, t.site_[path].body + std::string(6000, ' '), "text/html");
       }
       rlimit limit{};
       ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
       const rlim_t before = limit.rlim_cur;
       // Only the soft limit is lowered. A process without privileges could not raise a lowered
       // hard limit again, and every later test would inherit it.
       limit.rlim_cur = 5000;
       // Inherited by qvl; nothing else writes while it runs.
       ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
       const QvlResult mirror = t.Mirror();
       // The limit is put back straight after the run, before the test does anything else that may
       // write a file.
       limit.rlim_cur = before;
       ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
       EXPECT_EQ(mirror.status, 1) << mirror.err;
       // Writing past the limit raises SIGXFSZ, which ends a process by default. This message and
       // the status of 1 show that qvl lived on and treated it as a failed write.
       EXPECT_NE(mirror.out.find("p0.htm: the file could not be stored: File too large"), std::string::npos)
           << mirror.out;
       std::vector<std::string> problems;
       for (const auto& entry : fs::recursive_directory_iterator(t.Dir())) {
         if (entry.is_regular_file() && entry.file_size() == 0)
           problems.push_back(entry.path().string() + " is empty");
       }
       EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
       const std::set<std::string> stored = t.StoredPaths();
       for (int i = 0; i < 20; ++i) {
         EXPECT_EQ(stored.count("/" + links[static_cast<std::size_t>(i)]), i % 2 == 0 ? 0u : 1u) << i;
       }
     }},
    {"ACachedAddressThatMovedIsLookedUpAgain",
     [](Harness& t) {
       // The name was cached today at an address where nothing answers now.
       HostCache cache;
       cache.Add("localhost", inet_addr("127.0.0.2"));
       fs::create_directories(testing_support::ConfigDirectoryUnder(t.home_.Path()));
       ASSERT_TRUE(cache.Save(
           (testing_support::ConfigDirectoryUnder(t.home_.Path()) + "/" + HostCache::kFileName).c_str()));
       t.Page("/", {"a.htm"});
       t.Page("/a.htm");
       const std::string url = "http://localhost:" + std::to_string(t.server_.Port()) + "/";
       const QvlResult mirror = t.Run({"mirror", url, "site", "--remove-unused=no", "--storage=short"});
       EXPECT_EQ(mirror.status, 0) << mirror.out << mirror.err;
       EXPECT_TRUE(fs::exists(t.Dir() + "/localhost/a.htm"));
     }},
    {"AMirrorCopiedElsewhereUpdatesItselfOnly",
     [](Harness& t) {
       t.SmallSite();
       ASSERT_EQ(t.Mirror("a").status, 0);
       fs::copy(t.Dir("a"), t.Dir("b"), fs::copy_options::recursive);
       const std::string old = t.Stored("/a.htm", "a");
       t.Page("/a.htm", {"/", "new.htm"});
       t.Page("/new.htm");
       t.Set({"--days", "0"}, "b");
       // The project file in b is a copy and still points to a. Naming b on the command line has
       // to win over that.
       EXPECT_EQ(t.Mirror("b").status, 0);
       EXPECT_NE(t.Stored("/a.htm", "b").find("new.htm"), std::string::npos);
       EXPECT_EQ(t.Stored("/a.htm", "a"), old);
       EXPECT_FALSE(fs::exists(t.Dir("a") + "/127.0.0.1/new.htm"));
       // The page on the server has changed since, but its marker has not, so the older copy in a
       // still counts as holding its own page.
       EXPECT_TRUE(t.CopyProblems("a").empty());
       // An update of a project file goes where that file keeps its copy.
       fs::copy(t.Dir("a"), t.Dir("c"), fs::copy_options::recursive);
       t.Set({"--days", "0"}, "c");
       EXPECT_EQ(t.Update({}, "c").status, 0);
       // The project file in c came from a and was never mirrored into c, so it still names a as
       // the place of its copy. The new page therefore arrives in a, and c stays as it was copied.
       EXPECT_TRUE(fs::exists(t.Dir("a") + "/127.0.0.1/new.htm"));
       EXPECT_FALSE(fs::exists(t.Dir("c") + "/127.0.0.1/new.htm"));
     }},
    {"LinksPlantedAtStoredFilesAreReplacedNeverFollowed",
     [](Harness& t) {
       const CacheElsewhere cache(t);
       if (!cache.Ready()) GTEST_SKIP() << "no other file system for the temporary directory";
       ASSERT_NO_FATAL_FAILURE(t.CopyWithAPageAboutToGo());
       const std::string outside = t.work_ / "outside", host = t.Dir() + "/127.0.0.1";
       std::vector<OutsideFile> victims;
       // Each stored file and companion file of the copy becomes a link to
       // a file outside that bears no relation to it.
       const std::pair<std::string, std::string> planted[] = {{host + "/a.htm", "a"},
                                                              {host + "/logo.gif", "logo"},
                                                              {host + "/gone.htm", "gone"},
                                                              {t.Dir() + "/127.0.0.1.log", "log"},
                                                              {t.Dir() + "/127.0.0.1.htm", "index"},
                                                              {t.Dir() + "/127.0.0.1.etg", "validators"},
                                                              {t.Dir() + "/127.0.0.1.lnk", "links"}};
       for (const auto& [path, name] : planted) {
         victims.push_back(PlantOutside(outside + "/" + name, "outside file " + name));
         fs::remove(path);
         fs::create_symlink(victims.back().path, path);
       }
       const QvlResult update = t.Update({"--remove-unused=yes"});
       EXPECT_EQ(update.status, 0) << update.out << update.err;
       EXPECT_TRUE(Touched(victims).empty()) << ::testing::PrintToString(Touched(victims));
       for (const auto& [path, name] : planted) EXPECT_FALSE(fs::is_symlink(path)) << path;
       EXPECT_NE(t.Stored("/a.htm").find(Marker("/a.htm")), std::string::npos);
       EXPECT_EQ(t.Stored("/logo.gif"), t.site_["/logo.gif"].body);
       EXPECT_FALSE(fs::exists(host + "/gone.htm")) << "the unused file's link went, its target stayed";
       const std::string log = ReadWholeFile(t.Dir() + "/127.0.0.1.log");
       EXPECT_EQ(Occurrences(log, "the symbolic link " + host + "/a.htm "), 1u) << log;
     }},
    {"ADirectoryLinkedOutOfTheCopyIsNeverWrittenThrough",
     [](Harness& t) {
       const CacheElsewhere cache(t);
       if (!cache.Ready()) GTEST_SKIP() << "no other file system for the temporary directory";
       ASSERT_NO_FATAL_FAILURE(t.CopyWithAPageAboutToGo());
       t.Page("/a.htm", {"/", "new.htm"});
       t.Page("/new.htm");
       // The site's directory is now a link to another directory that holds
       // files of the same names.
       const std::string outside = t.work_ / "outside", host = t.Dir() + "/127.0.0.1";
       std::vector<OutsideFile> victims;
       for (const char* name : {"127_0_0_1.htm", "a.htm", "logo.gif", "gone.htm", "new.htm"}) {
         victims.push_back(PlantOutside(outside + "/" + name, std::string("outside file ") + name));
       }
       fs::remove_all(host);
       fs::create_directory_symlink(outside, host);
       const QvlResult update = t.Update({"--remove-unused=yes"});
       EXPECT_EQ(update.status, 1) << update.out << update.err;
       EXPECT_TRUE(Touched(victims).empty()) << ::testing::PrintToString(Touched(victims));
       EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 5)
           << "nothing was added there either";
       const std::string log = ReadWholeFile(t.Dir() + "/127.0.0.1.log");
       EXPECT_EQ(Occurrences(log, "the symbolic link " + host + " "), 1u) << log;
       // The copy is the user's to mend: with the directory back in place
       // the next update stores everything again.
       fs::remove(host);
       fs::rename(outside, host);
       EXPECT_EQ(t.Update({"--remove-unused=yes"}).status, 0);
       EXPECT_NE(t.Stored("/new.htm").find(Marker("/new.htm")), std::string::npos);
     }},
    {"EditsWhileACrawlRunsAreRefusedOrKept",
     [](Harness& t) {
       t.Page("/", {"slow.htm"});
       t.Page("/slow.htm");
       t.server_.Route(
           "/slow.htm",
           Reply::Status(200, {{"Content-Type", "text/html"}}, t.site_["/slow.htm"].body).InPieces(8, 400));
       ASSERT_EQ(t.Mirror().status, 0);
       ASSERT_EQ(t.Run({"edit", t.Project(), "1", "--levels", "9", "--description", ""}).status, 0);
       fs::last_write_time(t.Dir() + "/127.0.0.1/127_0_0_1.htm",
                           fs::file_time_type::clock::now() - std::chrono::hours(24 * 20));
       fs::last_write_time(t.Dir() + "/127.0.0.1/slow.htm",
                           fs::file_time_type::clock::now() - std::chrono::hours(24 * 20));
       const std::string before = ReadWholeFile(t.Project());
       QvlProcess first({"update", t.Project()}, t.home_.Path(), t.work_.Path());
       ASSERT_TRUE(first.WaitForOutput("fetched", 20000));
       // A command that writes the project file says why it does not.
       for (const std::vector<std::string>& edit :
            {std::vector<std::string>{"set", t.Project(), "--days", "3"},
             std::vector<std::string>{"edit", t.Project(), "1", "--levels", "2"},
             std::vector<std::string>{"mirror", t.server_.Url("/"), "site", "--levels", "3"}}) {
         const QvlResult refused = t.Run(edit);
         EXPECT_EQ(refused.status, 2) << edit[0] << ": " << refused.err;
         EXPECT_NE(refused.err.find("is being updated by another process"), std::string::npos) << refused.err;
         EXPECT_EQ(ReadWholeFile(t.Project()), before) << edit[0];
       }
       // A lock file removed by hand still keeps a second crawl out.
       fs::remove(t.Database() + ".lock");
       EXPECT_EQ(t.Update().status, 2);
       // Another program saves the project meanwhile: its edit stays, and so
       // does what the crawl learnt (the entry's description from its title).
       std::unique_ptr<TProject> edited = NewProject();
       ASSERT_EQ(LoadProject(t.Project().c_str(), *edited), ProjectLoad::Loaded);
       edited->DaysUpdate = 42;
       ASSERT_TRUE(SaveProject(t.Project().c_str(), *edited));
       EXPECT_EQ(first.Finish().status, 0);
       std::unique_ptr<TProject> after = NewProject();
       ASSERT_EQ(LoadProject(t.Project().c_str(), *after), ProjectLoad::Loaded);
       EXPECT_EQ(after->DaysUpdate, 42);
       EXPECT_EQ(after->Entries.Get(0)->MaxLevels, 9);
       EXPECT_STREQ(after->Entries.Get(0)->Description, "/");
     }},
    {"ASignalMidScanEndsWith130AndEveryStoredRecordHasItsFile",
     [](Harness& t) {
       // A page large enough that its scan takes a while: SIGTERM arrives
       // once its body is all in its part file, while the page waits for
       // its scan or is being scanned; either way the stop reaches the
       // scan, which leaves no file, so the record must not say stored.
       std::string big = "<html><head><title>big</title></head><body>" + Marker("/big.htm");
       for (int i = 0; i < 1000000; ++i) {
         big += "<p><a href=\"x" + std::to_string(i % 50) + ".htm#f\">text</a> <img src=\"i.gif\"></p>\n";
       }
       t.Page("/", {"big.htm"});
       t.Serve("/big.htm", big + "</body></html>", "text/html");
       const std::size_t size = t.site_["/big.htm"].body.size();
       QvlProcess crawl({"mirror", t.server_.Url("/"), "site", "--storage=short", "--levels", "2"},
                        t.home_.Path(), t.work_.Path());
       bool received = false;
       for (int i = 0; i < 2000 && !received; ++i) {
         std::error_code error;
         for (fs::recursive_directory_iterator it(t.work_.Path(), error), end; it != end;
              it.increment(error)) {
           if (it->path().extension() == ".part" && it->is_regular_file(error) &&
               it->file_size(error) == size)
             received = true;
         }
         if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(1));
       }
       ASSERT_TRUE(received);
       crawl.Signal(SIGTERM);
       const QvlResult ended = crawl.Finish();
       EXPECT_EQ(ended.status, 130) << ended.out << ended.err;
       // Before any update mends it: a record that says stored has its file.
       EXPECT_TRUE(t.CopyProblems().empty()) << ::testing::PrintToString(t.CopyProblems());
       EXPECT_EQ(t.Update().status, 0);
       EXPECT_NE(t.Stored("/big.htm").find(Marker("/big.htm")), std::string::npos);
     }},
    {"TheRemovalSparesWhatAKeptCopyLinksToAndThisCrawlsErrorPages",
     [](Harness& t) {
       t.Page("/", {"hub.htm", "down.htm"});
       t.Page("/hub.htm", {"c1.htm", "c2.htm"});
       for (const char* child : {"/c1.htm", "/c2.htm", "/down.htm"}) t.Page(child);
       t.server_.Route("/down.htm", Reply::Status(503));
       // A first copy with a failure: its error page is what the links to
       // it open, never a file to remove.
       const QvlResult first =
           t.Run({"mirror", t.server_.Url("/"), "site", "--storage=short", "--remove-unused=yes"});
       EXPECT_EQ(first.status, 1) << first.err;
       t.Set({"--days", "0", "--remove-unused", "yes"});
       const std::string errorPage = t.Dir() + "/127.0.0.1/down.htm";
       EXPECT_NE(ReadWholeFile(errorPage).find("could not be fetched"), std::string::npos);
       EXPECT_EQ(first.out.find("no longer linked"), std::string::npos) << first.out;
       // The hub's new version links elsewhere and is too large to be stored
       // under the process's file size limit: its old copy stays, and what
       // that copy links to stays in use.
       std::string big = std::string(6000, ' ');
       t.Page("/hub.htm", {"new.htm"});
       t.Serve("/hub.htm", t.site_["/hub.htm"].body + big, "text/html");
       t.Page("/new.htm");
       rlimit limit{};
       ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
       const rlim_t before = limit.rlim_cur;
       limit.rlim_cur = 5000;
       ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
       const QvlResult update = t.Update({"--remove-unused=yes"});
       limit.rlim_cur = before;
       ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
       EXPECT_EQ(update.status, 1) << update.out << update.err;
       EXPECT_NE(update.out.find("hub.htm: the file could not be stored"), std::string::npos) << update.out;
       for (const char* child : {"/c1.htm", "/c2.htm"}) {
         EXPECT_NE(t.Stored(child).find(Marker(child)), std::string::npos) << child << " was removed";
       }
       EXPECT_NE(ReadWholeFile(errorPage).find("could not be fetched"), std::string::npos);
     }},
    {"AFileOnceAPageIsStoredAsItsLatestAnswerSays",
     [](Harness& t) {
       t.Page("/", {"chart", "a.htm"});
       t.Page("/chart", {"a.htm"});
       t.Page("/a.htm");
       ASSERT_EQ(t.Mirror().status, 0);
       t.Set({"--days", "0"});
       // Now an image whose bytes happen to look like a tag with a link.
       const std::string png =
           std::string("\x89PNG\r\n\x1a\n", 8) + "<a href=\"a.htm\">" + std::string(3, '\0');
       t.Serve("/chart", png, "image/png");
       for (int run = 0; run < 2; ++run) {
         EXPECT_EQ(t.Update().status, 0);
         EXPECT_EQ(t.Stored("/chart"), png) << "run " << run;
       }
     }},
    {"ALinkTooLongForTheBuffersIsLeftAsItIs",
     [](Harness& t) {
       // Over the attribute's 1,023 characters; and one that fits alone but
       // not once joined to its page's long directory.
       const std::string deep = "/d/" + std::string(1100, 'a') + ".htm";
       const std::string dir = "/" + std::string(600, 'b') + "/";
       const std::string joined = std::string(500, 'c') + ".htm";
       // A stylesheet's link is read and resolved whole, however long; one
       // longer than the crawl fetches points at the web, whole.
       const std::string image = std::string(3000, 'e') + "/i.png";
       t.Page("/", {deep, dir + "x.htm", "a.htm", "st.htm"});
       t.Page(dir + "x.htm", {joined});
       t.Page("/a.htm");
       const auto styled = [&t](const std::string& url) {
         return "<html><head><style>b{background:url(" + url + ")}</style></head><body>" + Marker("/st.htm") +
                "</body></html>";
       };
       t.Serve("/st.htm", styled(image), "text/html");
       const auto mirror = t.Mirror();
       ASSERT_EQ(mirror.status, 0);
       // Counted where the crawl's end is said, not only in the log.
       EXPECT_NE(mirror.out.find("3 links could not be followed whole; the log names them."),
                 std::string::npos)
           << mirror.out;
       EXPECT_EQ(t.Stored("/st.htm"), styled(t.server_.Url("/" + image)));
       const std::string start = t.Stored("/");
       EXPECT_NE(start.find("<a href=\"" + deep + "\">"), std::string::npos) << "the link is as it was";
       EXPECT_NE(t.Stored(dir + "x.htm").find("<a href=\"" + joined + "\">"), std::string::npos);
       EXPECT_NE(start.find("OLDREF=\"a.htm\""), std::string::npos) << "the other links are followed";
       const std::string log = ReadWholeFile(t.Dir() + "/127.0.0.1.log");
       EXPECT_EQ(Occurrences(log, "a link too long to be followed whole is left as it is: "), 2u) << log;
       EXPECT_EQ(Occurrences(log, "an address too long to be fetched whole is linked on the web: "), 1u)
           << log;
       const std::set<std::string> expected = {"/", dir + "x.htm", "/a.htm", "/st.htm", "/robots.txt"};
       for (const auto& request : t.server_.Requests()) {
         EXPECT_EQ(expected.count(request.path), 1u) << request.path << " was fetched in their place";
       }
       EXPECT_EQ(t.server_.Requests().size(), t.RequestedSince(0).size()) << "each address once";
     }},
    {"ARebuildFromADamagedDatabaseKeepsTheCopiesThatFailNow",
     [](Harness& t) {
       std::vector<std::string> links;
       for (int i = 0; i < 6; ++i) links.push_back("p" + std::to_string(i) + ".htm");
       t.Page("/", links);
       for (const auto& link : links) t.Page("/" + link);
       ASSERT_EQ(t.Mirror().status, 0);
       t.Set({"--remove-unused", "yes"});
       const std::string whole = ReadWholeFile(t.Database());
       std::ofstream(t.Database(), std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
       for (const auto& link : links) t.server_.Route("/" + link, Reply::Status(503));
       const QvlResult update = t.Update({"--remove-unused=yes"});
       EXPECT_EQ(update.status, 1) << update.err;
       for (const auto& link : links) {
         EXPECT_NE(ReadWholeFile(t.Dir() + "/127.0.0.1/" + link).find(Marker("/" + link)), std::string::npos)
             << link << " lost its good copy";
       }
     }},
};

// GoogleTest finds this by argument type when it prints the parameter; without it a failure would
// show the raw bytes of the row.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FailureScenario : public ::testing::TestWithParam<Row> {};

// Runs the steps of one row in a fresh Harness, then checks every mirror they left, whatever they
// checked themselves. Directories without a database under the expected name are passed over.
TEST_P(FailureScenario, LeavesEveryFileHoldingItsOwnAddress) {
  Harness harness;
  GetParam().steps(harness);
  for (const auto& mirror : fs::directory_iterator(harness.work_.Path())) {
    const std::string dir = mirror.path().filename().string();
    if (!fs::exists(harness.Database(dir))) continue;
    const std::vector<std::string> problems = harness.CopyProblems(dir);
    EXPECT_TRUE(problems.empty()) << dir << ": " << ::testing::PrintToString(problems);
  }
}

// The row's name takes the place of an index in the test name, so a single row can be picked with
// a filter and keeps its name when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Copies, FailureScenario, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace qvl
