// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "project/project_file.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

std::unique_ptr<TProject> ProjectWith(std::initializer_list<const char*> urls) {
  auto project = NewProject();
  for (const char* url : urls) EXPECT_GE(project->Entries.Append(NewEntryFromURL(url)), 0);
  return project;
}

// Copies the URLs into strings, so that a whole list can be compared in order and a failure prints
// its contents.
std::vector<std::string> UrlsOf(const TProject& project) {
  std::vector<std::string> urls;
  for (const auto& entry : project.Entries) urls.push_back(entry->URL);
  return urls;
}

TEST(ProjectModel, NewProjectAndNewEntryDefaults) {
  auto project = NewProject();
  EXPECT_EQ(std::string(project->BaseDir), DefaultBaseDirectory());
  std::size_t length = std::strlen(project->BaseDir);
  ASSERT_GT(length, 0u);
  EXPECT_NE(project->BaseDir[length - 1], '/');
  EXPECT_EQ(project->StorageMode, TStorageMode::smShort);
  EXPECT_EQ(project->DaysUpdate, 10);
  EXPECT_EQ(project->SelIndex, 0);
  EXPECT_EQ(project->Entries.Capacity(), 20);

  auto entry = NewEntryFromURL("http://a.example/");
  EXPECT_STREQ(entry->URL, "http://a.example/");
  EXPECT_EQ(entry->Enabled, 1);
  EXPECT_EQ(entry->MaxLevels, 1);
  EXPECT_EQ(entry->Images + entry->External + entry->SameDir, 0);
  EXPECT_EQ(entry->QuickFilter, TQuickFilter::qfCustomize);
  // 400 characters are cut to the 254 that the URL field takes.
  EXPECT_STREQ(NewEntryFromURL(std::string(400, 'u').c_str())->URL, std::string(254, 'u').c_str());
}

TEST(ProjectModel, CopyEntryCarriesEverythingButAltHost) {
  auto entry = NewEntryFromURL("http://a.example/");
  std::strcpy(entry->Pass, "pw");
  std::strcpy(entry->Spare8, "s8");
  std::strcpy(entry->AltHost, "b.example");
  entry->Spare3 = -7;
  entry->Spare7[13] = 9;
  entry->SameDir = 1;
  entry->QuickFilter = TQuickFilter::qfSiteAll;
  // CopyEntry clears AltHost, whereas AssignEntry below keeps it. Callers have to choose between
  // them accordingly.
  auto copy = CopyEntry(*entry);
  EXPECT_STREQ(copy->AltHost, "");
  EXPECT_STREQ(copy->Pass, "pw");
  EXPECT_STREQ(copy->Spare8, "s8");
  EXPECT_EQ(copy->Spare3, -7);
  EXPECT_EQ(copy->Spare7[13], 9);
  EXPECT_EQ(copy->SameDir, 1);
  EXPECT_EQ(copy->QuickFilter, TQuickFilter::qfSiteAll);

  TEntry work;
  AssignEntry(work, *entry);
  EXPECT_STREQ(work.URL, entry->URL);
  EXPECT_STREQ(work.AltHost, "b.example");
}

// What the crawl works on: the same file once saved, AltHost too, and
// nothing shared with the original.
TEST(ProjectModel, CopyProjectIsWholeAndDeep) {
  auto project = ProjectWith({"http://a.example/", "http://b.example/"});
  project->SelIndex = 1;
  std::strcpy(project->Description, "described");
  std::strcpy(project->BaseDir, "/base");
  project->Spare1 = 4;
  project->Spare2 = -5;
  project->Spare3 = 6;
  project->DaysUpdate = 3;
  project->ExtractEmail = 1;
  project->StorageMode = TStorageMode::smLong;
  project->RemoveUnused = 1;
  std::strcpy(project->Entries.Get(1)->AltHost, "www.b.example");
  project->Entries.Get(1)->Spare7[2] = 8;
  auto copy = CopyProject(*project);

  testing_support::ScratchDir dir;
  const std::string original = dir / "original.qvl";
  const std::string copied = dir / "copy.qvl";
  ASSERT_TRUE(SaveProject(original.c_str(), *project));
  ASSERT_TRUE(SaveProject(copied.c_str(), *copy));
  EXPECT_EQ(testing_support::ReadWholeFile(copied), testing_support::ReadWholeFile(original));
  EXPECT_STREQ(copy->Entries.Get(1)->AltHost, "www.b.example");
  std::strcpy(copy->Entries.Get(0)->Description, "changed");
  EXPECT_STREQ(project->Entries.Get(0)->Description, "");
}

TEST(ProjectModel, AddEntryPlacesAfterTheSelection) {
  // The expected index is SelIndex + 1, limited to the range from 0 to the number of entries. With
  // two entries, 40 gives 41 and is limited to 2, while -3 gives -2 and is raised to 0. In an
  // empty list both 0 and -1 lead to 0.
  struct Case {
    std::vector<const char*> before;
    int selIndex;
    int expectedIndex;
  } cases[] = {
      {{}, 0, 0},
      {{"a", "b", "c"}, 0, 1},  // nothing selected: becomes the second entry
      {{"a", "b", "c"}, 2, 3},  // last selected: goes to the end
      {{}, -1, 0},              // after deleting the only entry
      {{"a", "b"}, 40, 2},      // stale index from a loaded file
      {{"a", "b"}, -3, 0},
  };
  for (const auto& c : cases) {
    auto project = NewProject();
    for (const char* url : c.before) EXPECT_GE(project->Entries.Append(NewEntryFromURL(url)), 0);
    // SelIndex is a 16-bit field, hence the cast from the table's int.
    project->SelIndex = static_cast<std::int16_t>(c.selIndex);
    EXPECT_EQ(AddEntry(*project, NewEntryFromURL("new")), c.expectedIndex) << c.selIndex;
    EXPECT_EQ(project->SelIndex, c.expectedIndex);
    EXPECT_STREQ(project->Entries.Get(c.expectedIndex)->URL, "new");
  }
}

TEST(ProjectModel, DeleteAndReplaceEntry) {
  auto project = ProjectWith({"a", "b", "c"});
  // The result is the new selection, and -1 has two meanings: here the index was out of range and
  // nothing was deleted, further down the list became empty. The entry count tells them apart.
  EXPECT_EQ(DeleteEntry(*project, 3), -1);
  EXPECT_EQ(DeleteEntry(*project, 2), 1) << "deleting the last selects the new last";
  // The entry behind the deleted one moves up to index 0, so the selection stays there.
  EXPECT_EQ(DeleteEntry(*project, 0), 0);
  EXPECT_EQ(UrlsOf(*project), std::vector<std::string>{"b"});
  EXPECT_EQ(DeleteEntry(*project, 0), -1) << "deleting the only entry leaves no selection";
  EXPECT_EQ(project->Entries.Count(), 0);

  project = ProjectWith({"a", "b"});
  auto edited = NewEntryFromURL("edited");
  std::strcpy(edited->AltHost, "x");
  // Index 2 is one past the end of two entries; the call returns 0 and leaves the list alone.
  EXPECT_EQ(ReplaceEntry(*project, 2, *edited), 0);
  EXPECT_EQ(ReplaceEntry(*project, 1, *edited), 1);
  EXPECT_EQ(UrlsOf(*project), (std::vector<std::string>{"a", "edited"}));
  // The stored entry does not take over the "x" set in edited, just as with CopyEntry.
  EXPECT_STREQ(project->Entries.Get(1)->AltHost, "");
}

TEST(ProjectModel, FindEntryByURLIgnoresCaseAndOneTrailingSlash) {
  EXPECT_EQ(FindEntryByURL(*NewProject(), "http://a/"), -1);
  auto project = ProjectWith({"http://a.example/x", "http://b.example/", "http://b.example/"});
  struct Case {
    const char* address;
    int expected;
  } cases[] = {
      {"HTTP://B.EXAMPLE", 1},      {"http://b.example/", 1}, {"http://a.example/x/", 0},
      {"http://a.example/x//", -1}, {"http://a.example", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindEntryByURL(*project, c.address), c.expected) << c.address;
  EXPECT_STREQ(project->Entries.Get(1)->URL, "http://b.example/") << "stored address unchanged";
}

TEST(ProjectModel, NormaliseEntryURLKeepsOneLowerCasePrefix) {
  std::string longHost(254, 'h');
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"HTTP://Example.COM/A", "http://Example.COM/A"},
      {"hTtP://a", "http://a"},
      {"www.example.com", "http://www.example.com"},
      {"http://", "http://http://"},
      {"", "http://"},
      {longHost, "http://" + longHost.substr(0, 247)},
  };
  for (const auto& c : cases) {
    auto entry = NewEntryFromURL(c.before.c_str());
    NormaliseEntryURL(*entry);
    EXPECT_EQ(std::string(entry->URL), c.after) << c.before;
  }
}

}  // namespace
}  // namespace qvl
