// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_extension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/bounded.h"
#include "project/preferences.h"
#include "project/project_file.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

class Extension : public ::testing::Test {
 protected:
  std::string Path(const char* name = "p.qvl") const { return dir_.Path() + "/" + name; }
  std::unique_ptr<TProject> TwoEntries() {
    auto project = NewProject();
    EXPECT_GE(project->Entries.Append(NewEntryFromURL("http://a.example/")), 0);
    EXPECT_GE(project->Entries.Append(NewEntryFromURL("http://b.example/")), 0);
    return project;
  }
  void Write(const std::string& bytes) { std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes; }

  ScratchDir dir_;
  ScopedEnv home_{"QUORVALEN_HOME", dir_.Path()};
};

TEST_F(Extension, AProjectWithoutTheNewOptionsIsWrittenAsBeforeAndLoadsWithDefaults) {
  auto project = TwoEntries();
  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  const std::string bytes = ReadWholeFile(Path());
  EXPECT_EQ(bytes.find(kProjectExtensionTag), std::string::npos);
  // The last original field (RemoveUnused) ends the file.
  EXPECT_EQ(bytes.back(), '\0');
  auto loaded = NewProject();
  ASSERT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
  EXPECT_EQ(loaded->KeepCookies, 0);
  EXPECT_EQ(loaded->Entries.Get(1)->IgnoreRobots, 0);
  EXPECT_TRUE(loaded->Entries.Get(1)->Headers.empty());
}

TEST_F(Extension, TheNewOptionsRoundTripBehindTheOldLayout) {
  auto plain = TwoEntries();
  ASSERT_TRUE(SaveProject(Path("plain.qvl").c_str(), *plain));
  auto project = TwoEntries();
  project->KeepCookies = 1;
  CopyBounded(project->CookieFile, "/home/me/cookies.txt");
  TEntry& second = *project->Entries.Get(1);
  second.IgnoreRobots = 1;
  second.DelayMs = 1500;
  second.Headers = {"X-Token: abc", "Accept-Language: de"};
  ASSERT_TRUE(SaveProject(Path().c_str(), *project));
  const std::string bytes = ReadWholeFile(Path());
  const std::string old = ReadWholeFile(Path("plain.qvl"));
  // The original layout comes first, unchanged; the block follows it.
  ASSERT_GT(bytes.size(), old.size());
  EXPECT_EQ(bytes.substr(0, old.size()), old);
  EXPECT_EQ(bytes.substr(old.size(), 4), kProjectExtensionTag);

  auto loaded = NewProject();
  ASSERT_EQ(LoadProject(Path().c_str(), *loaded), ProjectLoad::Loaded);
  EXPECT_EQ(loaded->KeepCookies, 1);
  EXPECT_STREQ(loaded->CookieFile, "/home/me/cookies.txt");
  EXPECT_EQ(loaded->Entries.Get(0)->DelayMs, 0u);
  EXPECT_EQ(loaded->Entries.Get(1)->IgnoreRobots, 1);
  EXPECT_EQ(loaded->Entries.Get(1)->DelayMs, 1500u);
  EXPECT_EQ(loaded->Entries.Get(1)->Headers, second.Headers);
  // A copy keeps them too (the crawl works on one).
  EXPECT_EQ(CopyProject(*loaded)->Entries.Get(1)->Headers, second.Headers);

  // What a later version adds inside the block is passed over.
  std::string later = bytes;
  const std::uint32_t length = static_cast<std::uint8_t>(later[old.size() + 4]) + 3;
  later[old.size() + 4] = static_cast<char>(length & 0xff);
  later += "new";
  Write(later);
  auto newer = NewProject();
  EXPECT_EQ(LoadProject(Path().c_str(), *newer), ProjectLoad::Loaded);
  EXPECT_EQ(newer->Entries.Get(1)->DelayMs, 1500u);

  // A block cut short or with a foreign tag is damage, named.
  for (const std::string& damaged : {bytes.substr(0, bytes.size() - 3), old + "JUNKJUNKJUNK"}) {
    Write(damaged);
    auto broken = NewProject();
    ProjectLoadProblem problem;
    EXPECT_EQ(LoadProject(Path().c_str(), *broken, &problem), ProjectLoad::Damaged);
    EXPECT_FALSE(problem.damagedField.empty());
  }
}

TEST_F(Extension, PreferencesGrowOnlyWhenTheAgentOrThePaceIsSet) {
  TPreferences prefs;
  DefaultPreferences(&prefs);
  ASSERT_TRUE(SavePreferences(prefs, Path("plain.cfg").c_str()));
  const std::string old = ReadWholeFile(Path("plain.cfg"));
  EXPECT_STREQ(UserAgentOf(prefs), DefaultUserAgent());
  EXPECT_TRUE(std::string(DefaultUserAgent()).starts_with("VixQuorvalen/"));

  CopyBounded(prefs.UserAgent, "Mozilla/3.0b4Gold (WinNT; I)");
  prefs.DelayMs = 200;
  prefs.BandwidthKBs = 64;
  ASSERT_TRUE(SavePreferences(prefs, Path("paced.cfg").c_str()));
  const std::string paced = ReadWholeFile(Path("paced.cfg"));
  EXPECT_EQ(paced.substr(0, old.size()), old);
  TPreferences loaded;
  DefaultPreferences(&loaded);
  ASSERT_EQ(LoadPreferences(&loaded, Path("paced.cfg").c_str()), 1);
  EXPECT_STREQ(loaded.UserAgent, "Mozilla/3.0b4Gold (WinNT; I)");
  EXPECT_EQ(loaded.DelayMs, 200u);
  EXPECT_EQ(loaded.BandwidthKBs, 64u);
  // An older file leaves the defaults.
  DefaultPreferences(&loaded);
  ASSERT_EQ(LoadPreferences(&loaded, Path("plain.cfg").c_str()), 1);
  EXPECT_EQ(loaded.UserAgent[0], '\0');
  EXPECT_EQ(loaded.DelayMs, 0u);
}

}  // namespace
}  // namespace qvl
