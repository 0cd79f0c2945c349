// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/confined_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScratchDir;
namespace fs = std::filesystem;

// base/in -> base/real (inside), base/out -> outside, base/file a file.
class ConfinedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(base_ + "/real");
    fs::create_directories(outside_);
    fs::create_directory_symlink(base_ + "/real", base_ + "/in");
    fs::create_directory_symlink(outside_, base_ + "/out");
    fs::create_directory_symlink("../../outside", base_ + "/real/up");
    fs::create_directory_symlink(dir_ / "nowhere", base_ + "/dangling");
    dir_.Write("base/file", "x");
  }
  ScratchDir dir_;
  std::string base_ = dir_ / "base";
  std::string outside_ = dir_ / "outside";
};

TEST_F(ConfinedTree, MakesDirectoriesAndFollowsOnlyLinksThatStayInside) {
  struct Case {
    const char* below;
    Confinement result;
    const char* link;  // LinkOut: the culprit, below the base
  } cases[] = {
      {"", Confinement::Inside, ""},
      {"/a/b/c", Confinement::Inside, ""},
      {"/in/d", Confinement::Inside, ""},
      {"/out", Confinement::LinkOut, "/out"},
      {"/out/e/f", Confinement::LinkOut, "/out"},
      {"/in/up/g", Confinement::LinkOut, "/in/up"},
      {"/file/h", Confinement::Failed, ""},
  };
  for (const Case& c : cases) {
    const ConfinedDirectory made = MakeConfinedDirectories(base_, base_ + c.below);
    EXPECT_EQ(made.result, c.result) << c.below;
    if (c.result == Confinement::LinkOut) {
      EXPECT_EQ(made.link, base_ + c.link) << c.below;
    }
    if (c.result == Confinement::Inside) {
      EXPECT_TRUE(fs::is_directory(base_ + c.below)) << c.below;
    }
  }
  EXPECT_TRUE(fs::is_directory(base_ + "/real/d"));
  EXPECT_TRUE(fs::is_empty(outside_)) << "nothing was made outside";
  EXPECT_EQ(MakeConfinedDirectories(base_, dir_ / "elsewhere").result, Confinement::Failed);
}

TEST_F(ConfinedTree, RealPathsTellWhatLiesInside) {
  struct Case {
    const char* below;
    bool inside;
  } cases[] = {
      {"/real/x.htm", true},       {"/in/x.htm", true},
      {"/missing/deeper/x", true}, {"/out/x.htm", false},
      {"/in/up/x.htm", false},     {"/missing/../../x", false},
      {"/dangling/x", false},      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(RealPathInside(base_ + c.below, base_), c.inside) << c.below;
  // A base directory that a removal took is judged by its parent.
  fs::remove_all(dir_ / "gone");
  EXPECT_TRUE(RealPathInside(dir_ / "gone/h/x.htm", dir_ / "gone"));
}

TEST_F(ConfinedTree, OpeningForWritingReplacesALink) {
  const std::string victim = dir_.Write("outside/victim", "keep");
  const std::string link = base_ + "/real/page.htm";
  fs::create_symlink(victim, link);
  EXPECT_EQ(LinkTarget(link.c_str()), victim);
  const int fd = OpenReplacingLink(link.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644).fd;
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ::close(fd);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(link), "new");
  EXPECT_EQ(ReadWholeFile(victim), "keep");
  EXPECT_EQ(LinkTarget(link.c_str()), "");
}

TEST_F(ConfinedTree, OpeningForWritingSaysWhyItFailed) {
  const OpenedFile opened =
      OpenReplacingLink((base_ + "/missing/page.htm").c_str(), O_WRONLY | O_CREAT, 0644);
  EXPECT_EQ(opened.fd, -1);
  EXPECT_EQ(opened.error, ENOENT);
}

}  // namespace
}  // namespace qvl
