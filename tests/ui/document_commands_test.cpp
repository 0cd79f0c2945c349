// SPDX-License-Identifier: GPL-3.0-or-later
// New, Open, Save, Save As and the save prompt, through the main window.
#include <unistd.h>

#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "common/bounded.h"
#include "crawl/crawl_preflight.h"
#include "project/project_file.h"
#include "ui/main_fixture.h"

namespace qvl::ui {

using testing_support::MainFixture;

namespace {

// A started window whose project holds one unsaved entry.
std::unique_ptr<TFMain> ModifiedWindow(MainFixture& fixture) {
  // Must precede Start, as the window reads its preferences while starting; this also keeps the
  // about box away.
  fixture.WritePreferences();
  auto window = fixture.Start();
  if (!window) return nullptr;
  // The step has to be queued before the click, because the scripted entry dialog counts as
  // cancelled when its script is empty.
  fixture.entryScript = {{true, "http://127.0.0.1/unsaved/"}};
  window->AddEntry1Click();
  return window;
}

}  // namespace

class DocumentCommandsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void savePromptDecidesWhetherTheCommandGoesOn_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saveChooserShown");
    QTest::newRow("New, Cancel") << "new" << int(Answer::Cancel) << false << false;
    QTest::newRow("New, No") << "new" << int(Answer::No) << true << false;
    QTest::newRow("New, Yes, Save As cancelled") << "new" << int(Answer::Yes) << false << true;
    QTest::newRow("close, Cancel") << "close" << int(Answer::Cancel) << false << false;
    QTest::newRow("close, No") << "close" << int(Answer::No) << true << false;
    QTest::newRow("close, Yes, Save As cancelled") << "close" << int(Answer::Yes) << false << true;
    QTest::newRow("Open, Cancel") << "open" << int(Answer::Cancel) << false << false;
    QTest::newRow("Open, No") << "open" << int(Answer::No) << true << false;
  }
  void savePromptDecidesWhetherTheCommandGoesOn() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, saveChooserShown);
    MainFixture fixture;
    const std::string other = fixture.WriteProject("other.QVL", {"http://127.0.0.1/other/"});
    auto window = ModifiedWindow(fixture);
    QVERIFY(window);
    fixture.prompter.QueueAnswer(static_cast<Answer>(answer));
    if (saveChooserShown) fixture.prompter.QueueFile("");  // the user cancels Save As
    bool closed = false;
    if (command == "new") {
      window->New1Click();
    } else if (command == "open") {
      fixture.prompter.QueueFile(QString::fromStdString(other));
      window->Open1Click();
    } else {
      closed = window->close();
    }
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QCOMPARE(fixture.prompter.choosers.contains("save"), saveChooserShown);
    QCOMPARE(fixture.prompter.unexpected, 0);
    if (command == "close") {
      QCOMPARE(closed, goesOn);
      QCOMPARE(window->isVisible(), !goesOn);
    } else if (goesOn) {
      QVERIFY(!window->Document().Modified());
      const QString expected = command == "open" ? "http://127.0.0.1/other/" : "";
      QCOMPARE(window->ListView1->topLevelItemCount(), command == "open" ? 1 : 0);
      if (command == "open") QCOMPARE(window->ListView1->topLevelItem(0)->text(2), expected);
    } else {
      QVERIFY(window->Document().Modified());
      QCOMPARE(window->ListView1->topLevelItem(0)->text(2), QString("http://127.0.0.1/unsaved/"));
      QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen (untitled)"));
    }
  }

  void yesOnTheSavePromptSavesUnderTheChosenName() {
    MainFixture fixture;
    auto window = ModifiedWindow(fixture);
    QVERIFY(window);
    const QString path = QString::fromStdString(fixture.home / "saved.QVL");
    fixture.prompter.QueueAnswer(Answer::Yes);
    fixture.prompter.QueueFile(path);
    // This one call runs the whole chain: the save prompt, the chooser, writing the file, and
    // closing.
    QVERIFY(window->close());
    auto project = NewProject();
    // Reads the file back from disk, so the test does not rely on what the window believes it has
    // saved.
    QVERIFY(LoadProject(path.toLocal8Bit().constData(), *project) == ProjectLoad::Loaded);
    QCOMPARE(project->Entries.Count(), 1);
    // The preferences must follow the new name, as the next start opens the project named there.
    QCOMPARE(window->Preferences().LastProject, path.toLocal8Bit().constData());
  }

  void saveAsOntoAnExistingFileAnsweredNoKeepsTheFileAndTheName() {
    MainFixture fixture;
    const std::string existing = fixture.home.Write("taken.QVL", "someone else's bytes");
    auto window = ModifiedWindow(fixture);
    QVERIFY(window);
    const QString first = QString::fromStdString(fixture.home / "first.QVL");
    fixture.prompter.QueueFile(first);
    window->SaveAs1Click();
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen - first.QVL"));

    fixture.prompter.QueueFile(QString::fromStdString(existing));
    fixture.prompter.QueueAnswer(Answer::No);
    window->SaveAs1Click();
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QVERIFY(fixture.prompter.questions[0].contains("taken.QVL"));
    QCOMPARE(qvl::testing_support::ReadWholeFile(existing), std::string("someone else's bytes"));
    QCOMPARE(window->Document().FileName(), first.toLocal8Bit().constData());
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen - first.QVL"));
  }

  void openingAFileThatIsNoProjectSaysSoAndCannotOverwriteIt() {
    MainFixture fixture;
    const std::string text = fixture.home.Write("notes.txt", "just some notes\n");
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    fixture.prompter.QueueFile(QString::fromStdString(text));
    window->Open1Click();
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QVERIFY(fixture.prompter.messages[0].contains(
        "notes.txt cannot be opened: it is not a Vix Quorvalen project"));
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen (untitled)"));
    // Save now asks for a name instead of writing over the notes.
    fixture.prompter.QueueFile("");
    window->Save1Click();
    QCOMPARE(fixture.prompter.choosers.last(), QString("save"));
    QCOMPARE(qvl::testing_support::ReadWholeFile(text), std::string("just some notes\n"));
  }

  void aSaveThatFailsSaysSoAndKeepsTheChanges() {
    MainFixture fixture;
    auto window = ModifiedWindow(fixture);
    QVERIFY(window);
    fixture.prompter.QueueFile(QString::fromStdString(fixture.home / "missing-dir/x.QVL"));
    fixture.prompter.QueueAnswer(Answer::No);
    window->SaveAs1Click();
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QVERIFY2(fixture.prompter.questions[0].contains("x.QVL: No such file or directory"),
             qPrintable(fixture.prompter.questions[0]));
    QVERIFY(window->Document().Modified());
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen (untitled)"));

    // Yes offers Save As again, and a good name saves.
    const QString good = QString::fromStdString(fixture.home / "good.QVL");
    fixture.prompter.QueueFile(QString::fromStdString(fixture.home / "missing-dir/x.QVL"));
    fixture.prompter.QueueAnswer(Answer::Yes);
    fixture.prompter.QueueFile(good);
    window->SaveAs1Click();
    QVERIFY(!window->Document().Modified());
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen - good.QVL"));
    QCOMPARE(fixture.prompter.unexpected, 0);
  }

  // Another process crawling the project holds its lock: Save is refused
  // naming it, the changes stay in the window and the file as it was; once
  // the lock is free the same Save writes them.
  void aSaveWhileAnotherProcessHoldsTheLockKeepsTheChanges() {
    MainFixture fixture;
    auto project = NewProject();
    const std::string base = fixture.home / "site";
    std::filesystem::create_directories(base);
    CopyBounded(project->BaseDir, base.c_str());
    QVERIFY(AddEntry(*project, NewEntryFromURL("http://127.0.0.1/saved/")) >= 0);
    const std::string path = fixture.home / "crawled.QVL";
    QVERIFY(SaveProject(path.c_str(), *project));
    const std::string before = qvl::testing_support::ReadWholeFile(path);
    fixture.startProject = path;
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    fixture.entryScript = {{true, "http://127.0.0.1/unsaved/"}};
    window->AddEntry1Click();
    QVERIFY(window->Document().Modified());

    ProjectLockAttempt crawl = LockProjectToWrite(*project, path.c_str());
    QCOMPARE(int(crawl.result), int(LockResult::Acquired));
    fixture.prompter.QueueAnswer(Answer::No);  // not under another name
    window->Save1Click();
    QCOMPARE(fixture.prompter.questions.size(), 1);
    const QString pid = QString("(pid %1)").arg(::getpid());
    QVERIFY2(fixture.prompter.questions[0].contains("is being updated by another process " + pid),
             qPrintable(fixture.prompter.questions[0]));
    QVERIFY(window->Document().Modified());
    QCOMPARE(window->ListView1->topLevelItemCount(), 2);
    QCOMPARE(qvl::testing_support::ReadWholeFile(path), before);

    crawl.lock = {};
    window->Save1Click();
    QVERIFY(!window->Document().Modified());
    auto saved = NewProject();
    QCOMPARE(int(LoadProject(path.c_str(), *saved)), int(ProjectLoad::Loaded));
    QCOMPARE(saved->Entries.Count(), 2);
    QCOMPARE(fixture.prompter.unexpected, 0);
  }

  // A damaged file is refused naming the field; the open project stays.
  void aDamagedProjectIsRefusedAndTheOpenOneStays() {
    MainFixture fixture;
    const std::string open = fixture.WriteProject("open.QVL", {"http://127.0.0.1/open/"});
    const std::string whole = fixture.WriteProject(
        "whole.QVL",
        {"http://127.0.0.1/a/", "http://127.0.0.1/b/" + std::string(200, 'b'), "http://127.0.0.1/c/"});
    const std::string cut =
        fixture.home.Write("cut.QVL", qvl::testing_support::ReadWholeFile(whole).substr(0, 300));
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", open.c_str()); });
    auto window = fixture.Start();
    QVERIFY(window);
    fixture.prompter.QueueFile(QString::fromStdString(cut));
    window->Open1Click();
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QVERIFY2(fixture.prompter.messages[0].contains("cut.QVL cannot be opened: it is damaged: entry 2"),
             qPrintable(fixture.prompter.messages[0]));
    QCOMPARE(fixture.prompter.icons[0], MessageIcon::Stop);
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen - open.QVL"));
    QCOMPARE(window->ListView1->topLevelItemCount(), 1);
    QCOMPARE(window->ListView1->topLevelItem(0)->text(2), QString("http://127.0.0.1/open/"));
    QCOMPARE(window->Preferences().LastProject, open.c_str());
  }
};

}  // namespace qvl::ui

// Creates the QApplication before any test builds a window.
QTEST_MAIN(qvl::ui::DocumentCommandsTest)
#include "document_commands_test.moc"
