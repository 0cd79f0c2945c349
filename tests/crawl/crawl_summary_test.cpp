// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_summary.h"

#include <gtest/gtest.h>

#include "common/bounded.h"

namespace qvl {
namespace {

std::unique_ptr<TProject> TwoEntries() {
  auto project = NewProject();
  EXPECT_GE(project->Entries.Append(NewEntryFromURL("HTTP://a.example/")), 0);
  EXPECT_GE(project->Entries.Append(NewEntryFromURL("http://b.example/")), 0);
  return project;
}

TEST(ProjectChanges, ACrawlsChangesGoBackToTheDocument) {
  auto document = TwoEntries();
  // Emptied before the copy is taken, so both sides start equal and the path set later is a
  // difference of the copy alone.
  document->BaseDir[0] = '\0';
  auto copy = CopyProject(*document);
  EXPECT_TRUE(ProjectChangesBetween(*document, *copy).Empty()) << "an untouched copy changes nothing";
  CopyBounded(copy->BaseDir, "/home/u/sites");
  TEntry& first = *copy->Entries.Get(0);
  CopyBounded(first.URL, "http://a.example/");
  CopyBounded(first.Description, "Title A");
  CopyBounded(first.AltHost, "www.a.example");

  const ProjectChanges changes = ProjectChangesBetween(*document, *copy);
  ASSERT_EQ(changes.entries.size(), 1u) << "only the entry that changed";
  EXPECT_EQ(changes.entries[0].index, 0);
  ApplyProjectChanges(*document, changes);
  EXPECT_STREQ(document->BaseDir, "/home/u/sites");
  EXPECT_STREQ(document->Entries.Get(0)->URL, "http://a.example/");
  EXPECT_STREQ(document->Entries.Get(0)->Description, "Title A");
  EXPECT_STREQ(document->Entries.Get(0)->AltHost, "www.a.example");
  EXPECT_STREQ(document->Entries.Get(1)->Description, "");
}

TEST(ProjectChanges, AnEntryThatMovedMeanwhileIsLeftAlone) {
  auto document = TwoEntries();
  auto copy = CopyProject(*document);
  CopyBounded(copy->Entries.Get(0)->Description, "Title A");
  const ProjectChanges changes = ProjectChangesBetween(*document, *copy);
  // Deleting a.example moves b.example to index 0, the index stored in the change. Matching by
  // index alone would give b.example the title of a.example.
  EXPECT_EQ(DeleteEntry(*document, 0), 0);
  ApplyProjectChanges(*document, changes);
  EXPECT_STREQ(document->Entries.Get(0)->Description, "") << "b.example is at index 0 now";
  ApplyProjectChanges(*NewProject(), changes);  // no entries at all: nothing to do, no fault
}

// An edit saved while the crawl ran (another process, the user by hand)
// keeps what it changed; the crawl's other findings still go in.
TEST(ProjectChanges, AFieldEditedMeanwhileKeepsTheEdit) {
  auto document = TwoEntries();
  document->BaseDir[0] = '\0';
  auto copy = CopyProject(*document);
  CopyBounded(copy->BaseDir, "/home/u/sites");
  CopyBounded(copy->Entries.Get(0)->Description, "Title A");
  CopyBounded(copy->Entries.Get(0)->AltHost, "www.a.example");
  const ProjectChanges changes = ProjectChangesBetween(*document, *copy);
  CopyBounded(document->BaseDir, "/chosen");
  CopyBounded(document->Entries.Get(0)->Description, "Mine");
  ApplyProjectChanges(*document, changes);
  EXPECT_STREQ(document->BaseDir, "/chosen");
  EXPECT_STREQ(document->Entries.Get(0)->Description, "Mine");
  EXPECT_STREQ(document->Entries.Get(0)->AltHost, "www.a.example") << "not edited: the crawl's";
}

}  // namespace
}  // namespace qvl
