// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a page through real programs: a handler that fails only after a
// slow start still leads to the next command, never to silence.
#include "ui/browser_open.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QWidget>
#include <QtTest>
#include <string>

#include "platform/browser.h"
#include "ui/main_fixture.h"

namespace qvl::ui {

namespace {

std::string Script(testing_support::MainFixture& fixture, const std::string& name, const std::string& body) {
  const std::string path = fixture.home.Write("bin/" + name, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace

class BrowserOpenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aHandlerThatFailsAfterASlowStartLeadsToTheNextCommand() {
    testing_support::MainFixture fixture;
    // Fails after two seconds, as a handler that waits for a display does.
    Script(fixture, "xdg-open", "/bin/sleep 2; exit 4");
    const std::string shown = fixture.home / "shown";
    const std::string browser = Script(fixture, "browser", "echo \"$1\" > '" + shown + "'");
    QWidget window;
    window.show();
    OpenInBrowser(&window, fixture.prompter, SystemProgramStarter(), "http://127.0.0.1:9/page.html", browser);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QString::fromStdString(shown)), 8000);
    QCOMPARE(testing_support::ReadWholeFile(shown), std::string("http://127.0.0.1:9/page.html\n"));
    QVERIFY(fixture.prompter.messages.isEmpty());
  }

  void aLateFailureOfTheLastCommandIsSaid() {
    testing_support::MainFixture fixture;
    Script(fixture, "xdg-open", "exit 3");
    const std::string browser = Script(fixture, "browser", "/bin/sleep 2; exit 1");
    QWidget window;
    window.show();
    OpenInBrowser(&window, fixture.prompter, SystemProgramStarter(), "http://127.0.0.1:9/", browser);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.prompter.messages.size(), 1, 8000);
    const QString said = fixture.prompter.messages[0];
    QVERIFY2(said.contains("xdg-open http://127.0.0.1:9/: ended with exit status 3"), qPrintable(said));
    QVERIFY2(said.contains("browser http://127.0.0.1:9/: ended with exit status 1"), qPrintable(said));
    QCOMPARE(fixture.prompter.messageOwners[0], QString("QWidget"));
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::BrowserOpenTest)
#include "browser_open_test.moc"
