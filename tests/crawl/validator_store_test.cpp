// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/validator_store.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"

namespace qvl {
namespace {

TEST(ValidatorStore, KeepsWhatReadsWholeAndSkipsTheRest) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "p.etg";
  ValidatorStore store;
  store.Set("http://h/a", "\"e1\"", "Tue, 01 Feb 2000 03:04:05 GMT");
  store.Set("http://h/b", "W/\"weak\"", "");
  store.Set("http://h/tab\there", "\"x\"", "");   // cannot be a line
  store.Set("http://h/c", "\"bad\nvalue\"", "");  // nor this
  store.Set("http://h/none", "", "");
  ASSERT_TRUE(store.Save(path.c_str()));

  ValidatorStore loaded;
  loaded.Load(path.c_str());
  ASSERT_EQ(loaded.Size(), 2u);
  EXPECT_EQ(loaded.Find("http://h/a")->etag, "\"e1\"");
  EXPECT_EQ(loaded.Find("http://h/a")->lastModified, "Tue, 01 Feb 2000 03:04:05 GMT");
  EXPECT_EQ(loaded.Find("http://h/b")->lastModified, "");

  // Another program's file, broken lines, a last line cut short.
  dir.Write("p.etg", "something else\nhttp://h/a\t\"e\"\t\n");
  loaded.Load(path.c_str());
  EXPECT_EQ(loaded.Size(), 0u);
  dir.Write("p.etg",
            "Vix Quorvalen validators 1\n"
            "http://h/a\t\"e\"\t\n"
            "no tabs at all\n"
            "\t\"no address\"\t\n"
            "http://h/b\t\t\n"
            "http://h/c\t\"4\"\tx\textra\n"
            "http://h/d\t\"cut");
  loaded.Load(path.c_str());
  EXPECT_EQ(loaded.Size(), 1u);
  EXPECT_TRUE(loaded.Find("http://h/a").has_value());
  loaded.Load((dir / "missing.etg").c_str());
  EXPECT_EQ(loaded.Size(), 0u);
}

}  // namespace
}  // namespace qvl
