// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include "platform/file_dates.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScratchDir;

// Everything in the directory, so a temporary left behind shows.
int EntryCount(const std::string& dir) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

TEST(AtomicFile, OnlyACommittedWriteReplacesTheTarget) {
  ScratchDir dir;
  const std::string path = dir.Write("page.htm", "old");
  const struct {
    const char* name;
    bool markFailed;
    bool commit;
    const char* expected;
  } cases[] = {
      {"committed", false, true, "new"},
      {"abandoned", false, false, "old"},
      {"marked failed", true, true, "old"},
  };
  for (const auto& c : cases) {
    dir.Write("page.htm", "old");
    {
      auto file = AtomicFile::Create(path.c_str());
      ASSERT_TRUE(file) << c.name;
      ASSERT_TRUE(file->Write("new"));
      if (c.markFailed) file->MarkFailed();
      if (c.commit) {
        EXPECT_EQ(file->Commit().ok, !c.markFailed) << c.name;
      }
    }
    EXPECT_EQ(ReadWholeFile(path), c.expected) << c.name;
    EXPECT_EQ(EntryCount(dir.Path()), 1) << c.name << ": no temporary is left";
  }
}

TEST(AtomicFile, KeepsTheDateAndTheModeAndWritesThroughLinks) {
  ScratchDir dir;
  const std::string real = dir.Write("real.htm", "old");
  ::chmod(real.c_str(), 0640);
  const std::string link = dir / "link.htm";
  std::filesystem::create_symlink(real, link);
  const DateStamp date{.day = 3, .month = 2, .year = 2001, .hour = 4, .minute = 5, .second = 6};
  {
    AtomicFileOptions options;
    options.followLink = true;
    auto file = AtomicFile::Create(link.c_str(), options);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("new"));
    ASSERT_TRUE(file->SetDate(date));
    ASSERT_TRUE(file->Commit());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(real), "new");
  DateStamp stored;
  ASSERT_TRUE(GetFileDate(real.c_str(), &stored));
  EXPECT_EQ(stored, date);
  struct stat info;
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Without followLink a planted link is what gets replaced: its target, here
// a directory and a file outside, is never written, dated or re-moded.
TEST(AtomicFile, ReplacesALinkInsteadOfFollowingIt) {
  ScratchDir dir;
  const std::string outside = dir.Write("outside.txt", "keep");
  ::chmod(outside.c_str(), 0600);
  std::filesystem::create_directories(dir / "folder");
  for (const std::string& target : {outside, std::string(dir / "folder")}) {
    const std::string link = dir / "link.htm";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(WriteFileAtomically(link.c_str(), "new")) << target;
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << target;
    EXPECT_EQ(ReadWholeFile(link), "new") << target;
  }
  EXPECT_EQ(ReadWholeFile(outside), "keep");
  struct stat info;
  ASSERT_EQ(::stat((dir / "link.htm").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0777, 0600u) << "the link's target lends no mode";
}

TEST(AtomicFile, RefusesTargetsThatCannotBeReplaced) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "folder");
  // Each says why, as its caller reports it.
  const struct {
    std::string path;
    int error;
  } refused[] = {{dir / "folder", EISDIR}, {dir / "missing/x.htm", ENOENT}, {"", ENOENT}};
  for (const auto& c : refused) {
    IoResult why;
    EXPECT_FALSE(AtomicFile::Create(c.path.c_str(), {}, &why)) << c.path;
    EXPECT_EQ(why.error, c.error) << c.path;
    EXPECT_EQ(WriteFileAtomically(c.path.c_str(), "text").error, c.error) << c.path;
  }
  ASSERT_TRUE(WriteFileAtomically((dir / "x.txt").c_str(), "text"));
  EXPECT_EQ(ReadWholeFile(dir / "x.txt"), "text");
}

}  // namespace
}  // namespace qvl
