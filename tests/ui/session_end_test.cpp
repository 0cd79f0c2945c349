// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM (a log-out, a shut-down) while the window crawls ends the crawl as
// Cancel does: the database, the log and the index page are written, the
// preferences too, and the program exits normally. The window runs in a
// child process (session_end_child.cpp), as a session would run it.
#include <signal.h>

#include <QFileInfo>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/browser.h"
#include "project/project_file.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "ui/main_fixture.h"

namespace qvl::ui {

using testing_support::Reply;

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

    // Started without QProcess, whose helper thread is not what is tested.
    const std::string pidFile = fixture.home / "child.pid";
    const std::shared_ptr<ChildWatch> child =
        StartWatchedProgram({QVL_SESSION_END_CHILD, pidFile, "-platform", "offscreen"});
    QTRY_VERIFY_WITH_TIMEOUT(server.RequestCount() >= 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QString::fromStdString(pidFile)).size() > 0, 10000);
    QCOMPARE(child->Fate().state, ChildFate::State::Running);
    const long pid = std::stol(testing_support::ReadWholeFile(pidFile));
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(child->Fate().state != ChildFate::State::Running, 30000);
    // Exit status 0: it ended normally and asked nobody anything.
    QCOMPARE(child->Fate().state, ChildFate::State::Exited);
    QCOMPARE(child->Fate().code, 0);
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
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::SessionEndTest)
#include "session_end_test.moc"
