// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ScopedEnv;
using testing_support::ScratchDir;

TEST(ConfigDirectory, FollowsOverrideThenXdgThenHome) {
  struct Case {
    const char* own;
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/q/own", "/x/config", "/q/own"},
      {"/q/own///", nullptr, "/q/own"},
      {nullptr, "/x/config", "/x/config/quorvalen"},
      {nullptr, "/x/config/", "/x/config/quorvalen"},
      {nullptr, "relative/config", "/h/me/.config/quorvalen"},  // XDG paths must be absolute
      {nullptr, nullptr, "/h/me/.config/quorvalen"},
      {"", "", "/h/me/.config/quorvalen"},
  };
  ScopedEnv home("HOME", "/h/me");
  for (const Case& c : cases) {
    // Set inside the loop, so each row works with its own pair of values.
    ScopedEnv own("QUORVALEN_HOME", c.own);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    // QUORVALEN_HOME is used as it stands, less trailing slashes, while the XDG and home
    // directories get a subdirectory for the program. An empty variable counts as not set.
    EXPECT_EQ(ConfigDirectory(), c.expected) << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-");
  }
}

TEST(ConfigDirectory, IsCreatedPrivateOnFirstWrite) {
  ScratchDir scratch;
  // Neither a nor a/b exists yet, so the missing parents have to be made as well.
  ScopedEnv own("QUORVALEN_HOME", scratch / "a/b/config");
  ASSERT_TRUE(EnsureConfigDirectory());
  struct stat st;
  ASSERT_EQ(stat((scratch / "a/b/config").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(EnsureConfigDirectory());  // already there
}

TEST(ConfigDirectory, FailsWhenAFileIsInTheWay) {
  ScratchDir scratch;
  scratch.Write("blocker", "x");
  // The parent is a regular file, so nothing can be created below it.
  ScopedEnv own("QUORVALEN_HOME", scratch / "blocker/config");
  EXPECT_FALSE(EnsureConfigDirectory());
}

TEST(DefaultBaseDirectory, IsTheFixedNameInTheHomeDirectory) {
  // The slash at the end of HOME must not show up doubled in the result.
  ScopedEnv home("HOME", "/h/me/");
  EXPECT_EQ(DefaultBaseDirectory(), "/h/me/QvlSites");
  // sizeof counts the terminating NUL, hence the 1 taken off.
  EXPECT_EQ(sizeof kDefaultBaseName - 1, 8u);
  EXPECT_EQ(DriveOf("/h/me/QvlSites"), 0);
}

TEST(CacheDirectory, FollowsXdgCacheHome) {
  ScopedEnv home("HOME", "/h/me");
  {
    // The block ends before the variable is set again, so the two overrides do not overlap.
    ScopedEnv xdg("XDG_CACHE_HOME", "/x/cache");
    EXPECT_EQ(CacheDirectory(), "/x/cache/quorvalen");
  }
  ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
  EXPECT_EQ(CacheDirectory(), "/h/me/.cache/quorvalen");
}

}  // namespace
}  // namespace qvl
