// SPDX-License-Identifier: GPL-3.0-or-later
// One slot's steps without a network: a stored copy that is still fresh is
// scanned again from disk.
#include "crawl/page_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_crawl_host.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::FakeCrawlHost;
using testing_support::ReadWholeFile;
using testing_support::ScratchDir;

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest() {
    project_ = NewProject();
    auto entry = NewEntryFromURL("http://h.example/index.htm");
    entry->MaxLevels = 5;
    EXPECT_GE(project_->Entries.Append(std::move(entry)), 0);
    project_->DaysUpdate = 10;
    DefaultPreferences(&prefs_);
    layout_ = MakeStorageLayout((dir_ / "sites").c_str(), "/p/news.qvl", TStorageMode::smShort, dir_ / "tmp");
    EXPECT_TRUE(CreateDirectories(layout_.tempDir));
    EXPECT_TRUE(CreateDirectories(layout_.baseDir + "/h.example"));
  }

  // Runs one slot with a fresh stored copy of the start page to its end.
  std::string RescanWithQueued(int totalQueued,
                               const std::string& page = "<title>T</title><a href=\"b.htm\">b</a>",
                               bool cancelWhileScanning = false) {
    CrawlSession session(CopyProject(*project_), prefs_, host_, host_.control, layout_);
    // Seen by the scanner at its first check, in the middle of the page.
    if (cancelWhileScanning) session.network.settings.cancel.Set();
    const char* url = "http://h.example/index.htm";
    const int record = session.records.database.Add(url, "index.htm");
    session.records.database.Get(record).state = UrlState::Stored;
    const std::string path = LocalPath(layout_, url, "index.htm");
    dir_.Write("sites/h.example/index.htm", page);
    session.counters.totalQueued = totalQueued;
    QueueItem item{url, 1, "index.htm", 0, 0};
    AssignItem(session, 0, item, record, path, TemporaryFile(layout_, 0));
    for (int step = 0; step < 5 && session.slots[0].state != SlotState::Done; ++step)
      StepSlot(session, session.slots[0]);
    EXPECT_EQ(session.slots[0].state, SlotState::Done);
    EXPECT_EQ(session.counters.succeeded, 1);
    for (const auto& file : std::filesystem::directory_iterator(layout_.tempDir))
      ADD_FAILURE() << file.path();
    queued_ = session.records.queue.Pending();
    changes_ = ProjectChangesBetween(*project_, session.project);
    return ReadWholeFile(path);
  }

  ScratchDir dir_;
  std::unique_ptr<TProject> project_;
  TPreferences prefs_{};
  StorageLayout layout_;
  FakeCrawlHost host_;
  std::size_t queued_ = 0;
  ProjectChanges changes_;
};

TEST_F(PipelineTest, FreshPageIsRescannedAndItsLinksQueued) {
  const std::string page = RescanWithQueued(0);
  EXPECT_NE(page.find("href=\"b.htm\" OLDREF=\"b.htm\""), std::string::npos) << page;
  EXPECT_EQ(queued_, 1u);
  // The title goes to the crawl's copy of the project, and back as a change.
  EXPECT_STREQ(project_->Entries.Get(0)->Description, "");
  ASSERT_EQ(changes_.entries.size(), 1u);
  EXPECT_EQ(changes_.entries[0].description, "T");
}

// However many addresses a crawl has queued, a page's links are followed.
TEST_F(PipelineTest, LinksAreFollowedWhateverTheCrawlHasQueued) {
  const std::string page = RescanWithQueued(1000000);
  EXPECT_NE(page.find("href=\"b.htm\" OLDREF=\"b.htm\""), std::string::npos) << page;
  EXPECT_EQ(queued_, 1u);
}

TEST_F(PipelineTest, CancelledScanKeepsTheStoredCopy) {
  const std::string page = "<title>Long</title>" + std::string(20000, 'x') + "<a href=\"b.htm\">b</a>";
  EXPECT_EQ(RescanWithQueued(0, page, true), page);
}

// A page fetched just now whose scan a cancel (or a full disk elsewhere)
// cuts short: the copy from before stays, named by its old validators, or
// the record no longer says stored. Neither is a failure with an error page.
TEST_F(PipelineTest, ACancelledScanOfANewBodyLeavesOnlyWhatWasInPlace) {
  const struct Case {
    const char* name;
    const char* oldCopy;  // nullptr: none
    bool stored;
  } cases[] = {{"first fetch", nullptr, false}, {"update of a good copy", "<title>Old</title>old", true}};
  for (const Case& c : cases) {
    CrawlSession session(CopyProject(*project_), prefs_, host_, host_.control, layout_);
    const char* url = "http://h.example/index.htm";
    const int record = session.records.database.Add(url, "index.htm");
    const std::string path = LocalPath(layout_, url, "index.htm");
    std::filesystem::remove(path);
    if (c.oldCopy != nullptr) dir_.Write("sites/h.example/index.htm", c.oldCopy);
    session.records.validators.Set(url, "\"old\"", "");
    QueueItem item{url, 1, "index.htm", 0, 0};
    AssignItem(session, 0, item, record, path, TemporaryFile(layout_, 0));
    // As the transfer leaves a page it received into memory.
    ConnectionSlot& slot = session.slots[0];
    slot.entry = session.project.Entries.Get(0);
    slot.fetched = slot.queued;
    slot.startState = c.oldCopy != nullptr ? UrlState::Stored : UrlState::Pending;
    slot.stored = LookAtStoredFile(path.c_str());
    slot.goodCopy = c.oldCopy != nullptr;
    slot.kind = BodyKind::Page;
    slot.previousValidators = *session.records.validators.Find(url);
    session.records.validators.Set(url, "\"new\"", "");
    slot.body = BodyPlace::Memory;
    slot.request.heldBody = "<title>New</title>" + std::string(20000, 'x') + "<a href=\"b.htm\">b</a>";
    session.records.database.Get(record).state = UrlState::Stored;
    slot.state = SlotState::Finish;
    session.network.settings.cancel.Set();
    StepSlot(session, slot);
    EXPECT_EQ(session.records.database.Get(record).state == UrlState::Stored, c.stored) << c.name;
    EXPECT_EQ(session.counters.succeeded, c.stored ? 1 : 0) << c.name;
    EXPECT_EQ(ReadWholeFile(path), c.oldCopy != nullptr ? c.oldCopy : "") << c.name;
    EXPECT_EQ(session.records.validators.Find(url).value_or(StoredValidators{}).etag,
              c.stored ? "\"old\"" : "")
        << c.name;
  }
}

}  // namespace
}  // namespace qvl
