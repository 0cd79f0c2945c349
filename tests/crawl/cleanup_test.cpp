// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/cleanup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "temp_tree.h"

namespace qvl {
namespace {

using testing_support::TempTree;
using testing_support::WriteFileText;
namespace fs = std::filesystem;

// The base itself does not count as inside, and "/b/basement" shares only its letters, not a whole
// path component. Components "." and ".." and empty ones are refused, even where the path would
// resolve to a place inside, as "/b/base/./a" does. "..x" is an ordinary name and passes.
TEST(Cleanup, InsideDirectoryTable) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"/b/base/h/a.htm", true},    {"/b/base/a.htm", true},      {"/b/base", false},
      {"/b/base/", false},          {"/b/basement/a.htm", false}, {"/b/base/../x", false},
      {"/b/base/h/../../x", false}, {"/b/base/./a", false},       {"/b/base//a", false},
      {"/b/other/a", false},        {"/b/base/h/..", false},      {"/b/base/h/..x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInsideDirectory(c.path, "/b/base"), c.inside) << c.path;
    // A trailing slash on the base must not change any answer.
    EXPECT_EQ(IsInsideDirectory(c.path, "/b/base/"), c.inside) << c.path;
  }
  // An empty base contains nothing; read as a plain prefix it would match every path.
  EXPECT_FALSE(IsInsideDirectory("/a", ""));
}

class CleanupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = tree_ / "sites";
    outside_ = tree_ / "outside";
    fs::create_directories(base_);
    // Two files the removal must never touch: one in a sibling of the base, one in its parent.
    WriteFileText(outside_ + "/victim.htm", "keep me");
    WriteFileText(tree_ / "victim.htm", "keep me too");
    layout_ = MakeStorageLayout(base_.c_str(), "/p/news.qvl", TStorageMode::smLong, tree_ / "tmp");
  }
  int Add(const char* url, const char* name, bool unvisited) {
    const int index = database_.Add(url, name);
    // The flag marks a record for removal; a record without it keeps both its entry and its file.
    database_.Get(index).unvisited = unvisited;
    return index;
  }
  void Store(const char* url, const char* name, const char* text = "x") {
    const std::string path = LocalPath(layout_, url, name);
    // Creates everything up to the last slash, as the long storage mode nests directories the way
    // the address does.
    ASSERT_TRUE(CreateDirectories(path.substr(0, path.rfind('/'))));
    WriteFileText(path, text);
  }

  TempTree tree_;
  std::string base_;
  std::string outside_;
  StorageLayout layout_;
  UrlDatabase database_;
};

TEST_F(CleanupFixture, RemovesUnvisitedFilesAndTheirEmptyDirectories) {
  Add("http://h/keep/a.htm", "a.htm", false);
  Add("http://h/gone/deep/b.htm", "b.htm", true);
  Add("http://h/never/stored.htm", "stored.htm", true);  // no file: counts as removed
  Add("http://h/keep/c.gif", "c.gif", true);
  Store("http://h/keep/a.htm", "a.htm");
  Store("http://h/gone/deep/b.htm", "b.htm");
  Store("http://h/keep/c.gif", "c.gif");

  // Three records go: b.htm, c.gif and stored.htm, which never had a file.
  EXPECT_EQ(RemoveUnusedFiles(database_, layout_), 3);
  ASSERT_EQ(database_.Count(), 1);
  EXPECT_EQ(database_.Get(0).LocalName(), "a.htm");
  EXPECT_TRUE(fs::exists(base_ + "/h/keep/a.htm"));
  EXPECT_FALSE(fs::exists(base_ + "/h/keep/c.gif"));
  // Removing b.htm empties "deep", and removing that empties "gone", so both must go. "keep" still
  // holds a.htm and stays.
  EXPECT_FALSE(fs::exists(base_ + "/h/gone"));
  EXPECT_TRUE(fs::exists(base_ + "/h/keep"));
}

TEST_F(CleanupFixture, EmptiedBaseGoesButNothingAboveIt) {
  Add("http://h/only.htm", "only.htm", true);
  Store("http://h/only.htm", "only.htm");
  EXPECT_EQ(RemoveUnusedFiles(database_, layout_), 1);
  EXPECT_FALSE(fs::exists(base_ + "/h"));
  EXPECT_TRUE(fs::exists(tree_.Path())) << "the parent of the base directory stays";
}

TEST_F(CleanupFixture, FileThatCannotBeDeletedKeepsItsRecord) {
  Add("http://h/d/x.htm", "x.htm", true);
  // A directory where the file should be cannot be deleted as a file.
  fs::create_directories(base_ + "/h/d/x.htm");
  EXPECT_EQ(RemoveUnusedFiles(database_, layout_), 0);
  // The record is kept with the undeleted item, so the database still knows about it.
  EXPECT_EQ(database_.Count(), 1);
  EXPECT_TRUE(fs::exists(base_ + "/h/d/x.htm"));
}

TEST_F(CleanupFixture, HostileRecordsNeverReachOutsideTheBase) {
  // What a damaged or hostile database file could hold.
  const struct {
    // Some rows climb through the address, others through the local name. Joined unchanged to the
    // base "sites", the first would give sites/h/../../outside/victim.htm, which is the file in
    // the sibling directory.
    const char* url;
    const char* name;
  } hostile[] = {
      {"http://h/../../outside/victim.htm", "victim.htm"},
      {"http://h/a/../../../outside/victim.htm", "victim.htm"},
      {"http://../outside/victim.htm", "victim.htm"},
      {"http://./victim.htm", "victim.htm"},
      {"http:///victim.htm", "victim.htm"},
      {"http://h/x.htm", "../../outside/victim.htm"},
      {"http://h/x.htm", "../../victim.htm"},
      {"http://h/x.htm", ".."},
      {"http://h/x.htm", "."},
      {"http://h/x.htm", ""},
      {"ftp://weird/victim.htm", "../victim.htm"},
      {"http://h/%2e%2e/%2e%2e/victim.htm", "victim.htm"},
      {"http://h/.%20./victim.htm", "victim.htm"},
  };
  for (const auto& record : hostile) Add(record.url, record.name, true);
  // No file is where the records point, so every record goes.
  EXPECT_EQ(RemoveUnusedFiles(database_, layout_), static_cast<int>(std::size(hostile)));
  EXPECT_TRUE(fs::exists(outside_ + "/victim.htm"));
  EXPECT_TRUE(fs::exists(tree_ / "victim.htm"));
  EXPECT_TRUE(fs::exists(outside_));
  for (const auto& record : hostile) {
    // The mapping is checked on its own as well: every one of these records must yield a path
    // inside the base, whether or not a file is there to delete.
    const std::string path = LocalPath(layout_, record.url, record.name);
    EXPECT_TRUE(IsInsideDirectory(path.c_str(), base_.c_str()))
        << record.url << " " << record.name << " -> " << path;
  }
}

// Only files count: a record whose file is gone is no reason to ask.
TEST_F(CleanupFixture, TheQuestionCountsUnusedFilesInPlainEnglish) {
  Add("http://h/a.htm", "a.htm", true);
  Add("http://h/b.htm", "b.htm", true);
  Add("http://h/used.htm", "used.htm", false);
  Store("http://h/a.htm", "a.htm");
  Store("http://h/used.htm", "used.htm");
  EXPECT_EQ(CountUnusedFiles(database_, layout_), 1);
  Store("http://h/b.htm", "b.htm");
  EXPECT_EQ(CountUnusedFiles(database_, layout_), 2);
  // Told how far, a count ends at the last record and finds the same.
  std::vector<std::pair<int, int>> heard;
  EXPECT_EQ(CountUnusedFiles(database_, layout_,
                             [&heard](int done, int total) {
                               heard.push_back({done, total});
                             }),
            2);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), std::make_pair(database_.Count(), database_.Count()));
  EXPECT_EQ(RemovalQuestion(1), "1 stored file is no longer linked from the project's pages.\nRemove it?");
  EXPECT_EQ(RemovalQuestion(2),
            "2 stored files are no longer linked from the project's pages.\nRemove them?");
}

}  // namespace
}  // namespace qvl
