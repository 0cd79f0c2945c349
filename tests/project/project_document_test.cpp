// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "project/project_file.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;
using testing_support::ReadWholeFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

class MockPrompts : public DocumentPrompts {
 public:
  MOCK_METHOD(void, ShowStatus, (DocumentStatus), (override));
  MOCK_METHOD(PromptAnswer, AskSaveChanges, (), (override));
  MOCK_METHOD(PromptAnswer, AskOverwrite, (const char*), (override));
  MOCK_METHOD(bool, ChooseFileToOpen, (const char*, std::string&), (override));
  MOCK_METHOD(bool, ChooseFileToSave, (const char*, std::string&), (override));
  MOCK_METHOD(void, LoadFailed, (const char*, const char*), (override));
};

class Document : public ::testing::Test {
 protected:
  Document()
      : home_("QUORVALEN_HOME", scratch_ / "config"), document_(prompts_, lastProject_, sizeof lastProject_) {
    mkdir((scratch_ / "config").c_str(), 0700);
  }

  // A saved project with one entry, as another session left it.
  std::string SavedProject(const char* name, const char* url) {
    auto project = NewProject();
    EXPECT_GE(project->Entries.Append(NewEntryFromURL(url)), 0);
    std::string path = scratch_ / name;
    EXPECT_TRUE(SaveProject(path.c_str(), *project));
    return path;
  }

  // The entry is added to the project without the document's knowledge, so the flag has to be
  // raised by hand; otherwise SavePrompt would ask nothing.
  void MakeModified() {
    EXPECT_GE(AddEntry(document_.Project(), NewEntryFromURL("http://edited/")), 0);
    document_.SetModified();
  }

  // The order of these members matters: home_ is built from a path inside scratch_, and document_
  // is given prompts_ and lastProject_, so it must be constructed after them and destroyed before
  // them.
  ScratchDir scratch_;
  ScopedEnv home_;
  // NiceMock lets calls without an expectation pass quietly, so no test has to expect ShowStatus.
  // An unscripted question does not fail a test by itself either, so a test that forbids one must
  // say Times(0).
  NiceMock<MockPrompts> prompts_;
  char lastProject_[260] = {};
  ProjectDocument document_;
};

TEST_F(Document, OpenLoadsTheChosenFileAndRemembersIt) {
  std::string path = SavedProject("a.QVL", "http://a/");
  EXPECT_CALL(prompts_, ChooseFileToOpen(StrEq(""), _)).WillOnce(DoAll(SetArgReferee<1>(path), Return(true)));
  EXPECT_EQ(document_.Open(), 1);
  EXPECT_STREQ(document_.FileName(), path.c_str());
  EXPECT_STREQ(lastProject_, path.c_str());
  EXPECT_FALSE(document_.Modified());
  ASSERT_EQ(document_.Project().Entries.Count(), 1);
  EXPECT_EQ(document_.Caption("Vix Quorvalen"), "Vix Quorvalen - a.QVL");

  std::string text = scratch_.Write("notes.QVL", "plain text\n");
  EXPECT_CALL(prompts_, ChooseFileToOpen(StrEq(path), _))
      .WillOnce(DoAll(SetArgReferee<1>(text), Return(true)));
  EXPECT_CALL(prompts_, LoadFailed(StrEq(text), StrEq("it is not a Vix Quorvalen project")));
  EXPECT_EQ(document_.Open(), 0);
  EXPECT_EQ(document_.Project().Entries.Count(), 1) << "a failed read leaves the open project";
  EXPECT_EQ(document_.Caption("Vix Quorvalen"), "Vix Quorvalen - a.QVL");
  EXPECT_STREQ(lastProject_, path.c_str()) << "only successful loads are remembered";
}

TEST_F(Document, SavePromptAnswersDecideWhetherACommandGoesOn) {
  std::string path = SavedProject("b.QVL", "http://b/");
  EXPECT_TRUE(document_.SetFileName(path.c_str()));
  ASSERT_EQ(document_.LoadCurrent(), 1);

  EXPECT_CALL(prompts_, AskSaveChanges()).Times(0);
  EXPECT_TRUE(document_.SavePrompt()) << "unmodified: no question";

  MakeModified();
  ::testing::Mock::VerifyAndClearExpectations(&prompts_);
  // The answers are used up in order: New gets Cancel, the first SavePrompt gets No, the second
  // gets Yes. A fourth question would fail the test, so the later New also shows that a successful
  // save cleared the flag.
  EXPECT_CALL(prompts_, AskSaveChanges())
      .WillOnce(Return(PromptAnswer::Cancel))
      .WillOnce(Return(PromptAnswer::No))
      .WillOnce(Return(PromptAnswer::Yes));
  EXPECT_FALSE(document_.New());
  EXPECT_EQ(document_.Project().Entries.Count(), 2) << "Cancel keeps the project";
  EXPECT_TRUE(document_.SavePrompt());
  EXPECT_TRUE(document_.Modified()) << "No does not save";
  EXPECT_TRUE(document_.SavePrompt());
  EXPECT_FALSE(document_.Modified());
  auto reread = NewProject();
  ASSERT_EQ(LoadProject(path.c_str(), *reread), ProjectLoad::Loaded);
  EXPECT_EQ(reread->Entries.Count(), 2) << "Yes saved the changes";

  EXPECT_TRUE(document_.New());
  EXPECT_STREQ(document_.FileName(), "");
  EXPECT_EQ(document_.Project().Entries.Count(), 0);
  EXPECT_EQ(document_.Caption("Vix Quorvalen"), "Vix Quorvalen (untitled)");
}

TEST_F(Document, ClosingAnUntitledProjectAsksForANameAndCancelKeepsItOpen) {
  MakeModified();
  EXPECT_CALL(prompts_, AskSaveChanges()).WillOnce(Return(PromptAnswer::Yes));
  // An untitled project needs a name before it can be saved. Declining the file choice makes the
  // save fail, and that stops the close although the answer was Yes.
  EXPECT_CALL(prompts_, ChooseFileToSave(_, _)).WillOnce(Return(false));
  EXPECT_FALSE(document_.CanClose());
  EXPECT_TRUE(document_.Modified());
}

TEST_F(Document, SaveAsOntoAnExistingFileOnlyOnYes) {
  std::string existing = SavedProject("c.QVL", "http://c/");
  std::string before = ReadWholeFile(existing);
  std::string original = scratch_ / "mine.QVL";
  EXPECT_TRUE(document_.SetFileName(original.c_str()));
  MakeModified();

  // The offered name must be mine.QVL in all three calls, so the matcher also checks that a
  // refused overwrite did not make the document adopt the target.
  EXPECT_CALL(prompts_, ChooseFileToSave(StrEq(original), _))
      .WillRepeatedly(DoAll(SetArgReferee<1>(existing), Return(true)));
  EXPECT_CALL(prompts_, AskOverwrite(StrEq(existing)))
      .WillOnce(Return(PromptAnswer::No))
      .WillOnce(Return(PromptAnswer::Cancel))
      .WillOnce(Return(PromptAnswer::Yes));
  EXPECT_EQ(document_.SaveAs(), 0);
  EXPECT_EQ(document_.SaveAs(), 0);
  EXPECT_EQ(ReadWholeFile(existing), before);
  EXPECT_STREQ(document_.FileName(), original.c_str());
  EXPECT_TRUE(document_.Modified());
  EXPECT_EQ(document_.SaveAs(), 1);
  EXPECT_STREQ(document_.FileName(), existing.c_str());
  EXPECT_STREQ(lastProject_, existing.c_str());
  EXPECT_FALSE(document_.Modified());
  EXPECT_NE(ReadWholeFile(existing), before);
}

TEST_F(Document, FailedSaveKeepsTheModifiedFlagAndAnOverlongNameIsRefused) {
  // The directory "missing" is not created, so the file cannot be written there.
  std::string unwritable = scratch_ / "missing/d.QVL";
  EXPECT_TRUE(document_.SetFileName(unwritable.c_str()));
  MakeModified();
  EXPECT_EQ(document_.Save(), 0);
  EXPECT_TRUE(document_.Modified());
  EXPECT_STREQ(lastProject_, "");
  EXPECT_CALL(prompts_, AskSaveChanges()).WillOnce(Return(PromptAnswer::Yes));
  EXPECT_FALSE(document_.CanClose()) << "a failed save stops the command";

  std::string tooLong = scratch_.Path() + "/" + std::string(300, 'n') + ".QVL";
  EXPECT_FALSE(document_.SetFileName(tooLong.c_str()));
  EXPECT_CALL(prompts_, ChooseFileToSave(_, _)).WillOnce(DoAll(SetArgReferee<1>(tooLong), Return(true)));
  // With an empty name Save has to ask for one, which brings the overlong path in through the file
  // choice instead of through SetFileName.
  EXPECT_TRUE(document_.SetFileName(""));
  EXPECT_EQ(document_.Save(), 0) << "a cut name would save another file";
  EXPECT_STREQ(document_.FileName(), "");
}

}  // namespace
}  // namespace qvl
