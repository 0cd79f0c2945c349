// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_dates.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ScopedEnv;
using testing_support::ScratchDir;

TEST(PrivateTempDir, EachRunGetsItsOwnPrivateDirectory) {
  ScratchDir scratch;
  ScopedEnv cache("XDG_CACHE_HOME", scratch.Path());
  auto first = PrivateTempDir::Create();
  // Made while the first is still alive, so the two names have to differ.
  auto second = PrivateTempDir::Create();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->Path(), second->Path());
  // rfind with position 0 tries only the start of the text, which makes this a prefix test.
  EXPECT_EQ(first->Path().rfind(scratch.Path() + "/quorvalen/", 0), 0u) << first->Path();
  struct stat st;
  ASSERT_EQ(stat(first->Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrivateTempDir, RemovesItsFilesButNothingALinkPointsTo) {
  ScratchDir scratch;
  ScopedEnv cache("XDG_CACHE_HOME", scratch.Path());
  std::string outside = scratch.Write("keep/outside.txt", "keep me");
  std::string path;
  {
    auto dir = PrivateTempDir::Create();
    ASSERT_TRUE(dir);
    path = dir->Path();
    // ScratchDir::Write takes a name relative to the scratch directory, so its path and the slash
    // are cut off the front.
    scratch.Write(path.substr(scratch.Path().size() + 1) + "/0.tmp", "page");
    scratch.Write(path.substr(scratch.Path().size() + 1) + "/sub/1.tmp", "page");
    // Removal has to delete the link itself; following it would empty the keep directory.
    ASSERT_EQ(symlink((scratch / "keep").c_str(), (path + "/link").c_str()), 0);
  }
  EXPECT_FALSE(FileExists(path.c_str()));
  EXPECT_TRUE(FileExists(outside.c_str()));
}

TEST(PrivateTempDir, FailsWhenTheCacheCannotBeMade) {
  ScratchDir scratch;
  scratch.Write("file", "x");
  ScopedEnv cache("XDG_CACHE_HOME", scratch / "file");
  EXPECT_EQ(PrivateTempDir::Create(), nullptr);
}

}  // namespace
}  // namespace qvl
