// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM (a log-out, a shut-down) while the window crawls ends the crawl as
// Cancel does: the database, the log and the index page are written, the
// preferences too, and the program exits normally. Unsaved edits are saved
// to the project's file, or kept for the next start when there is none or
// it cannot be written. The window runs in a child process
// (session_end_child.cpp), as a session would run it.
#include <signal.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "platform/paths.h"
#include "project/project_file.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "ui/main_fixture.h"
#include "ui/session_save.h"

namespace qvl::ui {

using testing_support::Reply;

namespace {

// Runs the child with args until it has written its process id, ends it
// with SIGTERM and waits for its end; false (after a failed check) when it
// did not exit with status 0.
bool TerminateChild(std::vector<std::string> args, const std::string& pidFile,
                    const std::function<void()>& beforeSignal = {}) {
  args.insert(args.end(), {"-platform", "offscreen"});
  // Started without QProcess, whose helper thread is not what is tested.
  const std::shared_ptr<ChildWatch> child = StartWatchedProgram(args);
  const bool started =
      QTest::qWaitFor([&] { return QFileInfo(QString::fromStdString(pidFile)).size() > 0; }, 10000);
  if (!started || child->Fate().state != ChildFate::State::Running) return false;
  if (beforeSignal) beforeSignal();
  const long pid = std::stol(testing_support::ReadWholeFile(pidFile));
  if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) return false;
  if (!QTest::qWaitFor([&] { return child->Fate().state != ChildFate::State::Running; }, 30000)) return false;
  // Status 0: it ended normally and asked nobody anything.
  return child->Fate().state == ChildFate::State::Exited && child->Fate().code == 0;
}

}  // namespace

class SessionEndTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sigtermDuringACrawlSavesWhatTheCrawlLearnt() {
    testing_support::MainFixture fixture;
    testing_support::TestHttpServer server;
    std::string links;
    for (int i = 0; i < 20; ++i) {
      const std::string name = "/page" + std::to_string(i) + ".html";
      links += "<a href=\"" + name + "\">" + name + "</a> ";
      // Slow enough that the crawl is under way when the signal comes.
      server.Route(name, Reply::Html("<html><title>p</title>" + std::string(20000, 'x')).InPieces(500, 100));
    }
    server.Route("/", Reply::Html("<html><title>Start</title><body>" + links + "</body></html>"));
    auto project = NewProject();
    auto entry = NewEntryFromURL(server.Url("/").c_str());
    entry->MaxLevels = 2;
    QVERIFY(AddEntry(*project, std::move(entry)) >= 0);
    std::snprintf(project->BaseDir, sizeof project->BaseDir, "%s", (fixture.home / "copy").c_str());
    const std::string projectFile = fixture.home / "site.QVL";
    QVERIFY(SaveProject(projectFile.c_str(), *project));
    fixture.WritePreferences([&](TPreferences& p) {
      std::snprintf(p.LastProject, sizeof p.LastProject, "%s", projectFile.c_str());
      p.ShowAbout = 0;
    });

    const std::string pidFile = fixture.home / "child.pid";
    QVERIFY(TerminateChild({QVL_SESSION_END_CHILD, pidFile}, pidFile,
                           [&] { QTRY_VERIFY_WITH_TIMEOUT(server.RequestCount() >= 3, 20000); }));
    // Fewer pages than the site has: the crawl did not run to its end.
    QVERIFY(server.RequestCount() < 21);
    for (const char* companion : {"copy/site.b1", "copy/site.htm", "copy/site.log"}) {
      QVERIFY2(QFileInfo(QString::fromStdString(fixture.home / companion)).size() > 0, companion);
    }
    const std::string log = testing_support::ReadWholeFile(fixture.home / "copy/site.log");
    QVERIFY2(log.find("page0.html") != std::string::npos || log.find(server.Url("/")) != std::string::npos,
             log.c_str());
    // The preferences are written at the end as at every exit.
    TPreferences written{};
    QCOMPARE(LoadPreferences(&written, PreferencesPath().c_str()), 1);
    QCOMPARE(QByteArray(written.LastProject), QByteArray(projectFile.c_str()));
    // The description the crawl took from the start page's title was an
    // unsaved edit: the project's file has it now.
    auto saved = NewProject();
    QCOMPARE(LoadProject(projectFile.c_str(), *saved), ProjectLoad::Loaded);
    QCOMPARE(QByteArray(saved->Entries.Get(0)->Description), QByteArray("Start"));
  }

  void sigtermKeepsUnsavedEdits_data() {
    QTest::addColumn<QString>("projectKind");
    QTest::addColumn<bool>("savedInPlace");
    QTest::newRow("titled: saved to its file") << "titled" << true;
    QTest::newRow("untitled: a recovery copy") << "untitled" << false;
    QTest::newRow("titled, its folder gone: a recovery copy") << "unwritable" << false;
  }

  void sigtermKeepsUnsavedEdits() {
    QFETCH(QString, projectKind);
    QFETCH(bool, savedInPlace);
    testing_support::MainFixture fixture;
    std::string projectFile;
    const std::string folder = fixture.home / "projects";
    if (projectKind != "untitled") {
      QVERIFY(MakeDirectoryPath(folder));
      projectFile = folder + "/site.QVL";
      QVERIFY(SaveProject(projectFile.c_str(), *NewProject()));
    }
    fixture.WritePreferences([&](TPreferences& p) {
      std::snprintf(p.LastProject, sizeof p.LastProject, "%s", projectFile.c_str());
    });
    const std::string pidFile = fixture.home / "child.pid";
    QVERIFY(TerminateChild({QVL_SESSION_END_CHILD, pidFile, "edit"}, pidFile, [&] {
      // A file where the folder was: the save beside the project fails.
      if (projectKind == "unwritable") {
        QVERIFY(::rename(folder.c_str(), (folder + ".moved").c_str()) == 0);
        fixture.home.Write("projects", "not a folder");
      }
    }));

    const bool copyKept = QFileInfo::exists(QString::fromStdString(RecoveryCopyPaths().project));
    QCOMPARE(copyKept, !savedInPlace);
    if (savedInPlace) {
      auto saved = NewProject();
      QCOMPARE(LoadProject(projectFile.c_str(), *saved), ProjectLoad::Loaded);
      QCOMPARE(saved->Entries.Count(), 1);
      return;
    }
    // Owner-only, as every file that may hold what the user typed for a site.
    for (const std::string& kept : {RecoveryCopyPaths().project, RecoveryCopyPaths().origin}) {
      struct stat info {};
      QVERIFY2(::stat(kept.c_str(), &info) == 0, kept.c_str());
      QVERIFY2((info.st_mode & 0777) == 0600, kept.c_str());
    }
    // The next start offers the edits and, on Yes, opens them modified,
    // under the name they belonged to; the copy is gone then.
    fixture.prompter.QueueAnswer(Answer::Yes);
    std::unique_ptr<TFMain> window = fixture.Start();
    QVERIFY(window != nullptr);
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QVERIFY2(fixture.prompter.questions[0].contains(projectKind == "untitled"
                                                        ? QString("an untitled project")
                                                        : QString::fromStdString(projectFile)),
             qPrintable(fixture.prompter.questions[0]));
    QCOMPARE(window->Document().Project().Entries.Count(), 1);
    QCOMPARE(QByteArray(window->Document().Project().Entries.Get(0)->URL),
             QByteArray("http://127.0.0.1:9/typed/"));
    QVERIFY(window->Document().Modified());
    QCOMPARE(QByteArray(window->Document().FileName()), QByteArray(projectFile.c_str()));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(RecoveryCopyPaths().project)));
  }

  void aRecoveryCopyRefusedIsDiscarded() {
    testing_support::MainFixture fixture;
    fixture.WritePreferences();
    auto project = NewProject();
    QVERIFY(AddEntry(*project, NewEntryFromURL("http://127.0.0.1:9/")) >= 0);
    QVERIFY(SaveProject(RecoveryCopyPaths().project.c_str(), *project));
    fixture.prompter.QueueAnswer(Answer::No);
    std::unique_ptr<TFMain> window = fixture.Start();
    QVERIFY(window != nullptr);
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QCOMPARE(window->Document().Project().Entries.Count(), 0);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(RecoveryCopyPaths().project)));
    // Asked once: the next start has nothing to offer.
    window.reset();
    std::unique_ptr<TFMain> again = fixture.Start();
    QVERIFY(again != nullptr);
    QCOMPARE(fixture.prompter.questions.size(), 1);
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::SessionEndTest)
#include "session_end_test.moc"
