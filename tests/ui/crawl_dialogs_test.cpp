// SPDX-License-Identifier: GPL-3.0-or-later
// Update Pages from the main window against a loopback server: the download
// dialog on its own crawl thread, Cancel, the connections control, the
// removal question with the processing dialog, and the list refilled after.
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "project/project_file.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "ui/app_title.h"
#include "ui/download_dialog.h"
#include "ui/main_fixture.h"
#include "ui/processing_dialog.h"

namespace qvl::ui {

using qvl::testing_support::Reply;
using qvl::testing_support::TestHttpServer;
using testing_support::MainFixture;

namespace {

// Looks at the modal dialogs every few milliseconds while a command runs
// its nested event loop.
class Watcher : public QObject {
 public:
  // The timer fires inside the nested event loop that a command such as UpdatePages1Click runs, so
  // Tick can look at the dialog while the test is still waiting for that call to return. The
  // filter sits on the application because the processing dialog is created by the window and the
  // test has no pointer to it.
  explicit Watcher(std::function<void(TFQvlpp&)> onDialog = {}) : onDialog_(std::move(onDialog)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(2);
    clock_.start();
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<TTFPro*>(watched) != nullptr) sawProcessing = true;
    if (event->type() == QEvent::Show && qobject_cast<TFQvlpp*>(watched) != nullptr) sawDownloadWindow = true;
    return false;
  }

  bool sawDialog = false;
  bool sawDownloadWindow = false;
  bool sawProcessing = false;
  int mostRows = 0;
  int ticksWhileOpen = 0;
  qint64 longestGapMs = 0;

 private:
  // Counts only while the download dialog is the active modal widget. Otherwise last_ goes back to
  // -1, so time without the dialog is not taken for a gap. Ticks at 10, 12 and 50 ms give gaps of
  // 2 and 38, and longestGapMs becomes 38.
  void Tick() {
    const qint64 now = clock_.elapsed();
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<TFQvlpp*>(modal);
    if (dialog == nullptr) {
      last_ = -1;
      return;
    }
    if (last_ >= 0) longestGapMs = std::max(longestGapMs, now - last_);
    last_ = now;
    sawDialog = true;
    ++ticksWhileOpen;
    // Keeps the peak, since the dialog has closed by the time the test can check.
    mostRows = std::max(mostRows, dialog->ListView1->topLevelItemCount());
    if (onDialog_) onDialog_(*dialog);
  }

  std::function<void(TFQvlpp&)> onDialog_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1;
};

// A saved project with one entry for server's "/" and the copy in the home.
class CrawlFixture : public MainFixture {
 public:
  // Saves the project and names it in the preferences as the last one, so that the started window
  // shows its entry at once. Returns null when adding, saving or starting fails, so each caller
  // checks the window before using it.
  std::unique_ptr<TFMain> StartWithSite(int levels, bool removeUnused = false) {
    auto project = NewProject();
    auto entry = NewEntryFromURL(server.Url("/").c_str());
    entry->MaxLevels = static_cast<std::uint8_t>(levels);
    if (AddEntry(*project, std::move(entry)) < 0) return nullptr;
    std::snprintf(project->BaseDir, sizeof project->BaseDir, "%s", (home / "copy").c_str());
    project->RemoveUnused = removeUnused ? 1 : 0;
    // Every update fetches the pages again, so a changed page is seen.
    project->DaysUpdate = 0;
    projectFile = home / "site.QVL";
    if (!SaveProject(projectFile.c_str(), *project)) return nullptr;
    WritePreferences([&](TPreferences& p) {
      std::snprintf(p.LastProject, sizeof p.LastProject, "%s", projectFile.c_str());
      p.TimeOut = 20;
    });
    // Comes last, because the start-up needs both the project and the preferences on disk.
    return Start();
  }

  TestHttpServer server;
  std::string projectFile;
};

// The body is not escaped, so callers can pass links in it; the title is what the entry list shows
// after an update.
std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

}  // namespace

class CrawlDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void updateShowsRowsClosesItselfAndRefillsTheList() {
    CrawlFixture fixture;
    fixture.server.Route(
        "/", Reply::Html(Page("Harbour Bakery", "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>"))
                 .InPieces(64, 20));
    fixture.server.Route("/a.html", Reply::Html(Page("A", "a")).InPieces(16, 20));
    fixture.server.Route("/b.html", Reply::Html(Page("B", "b")).InPieces(16, 20));
    auto window = fixture.StartWithSite(2);
    QVERIFY(window);
    QCOMPARE(window->ListView1->topLevelItem(0)->text(3), QString());

    Watcher watcher;
    window->UpdatePages1Click();  // returns once the dialog has closed itself
    QVERIFY(watcher.sawDialog);
    QVERIFY(watcher.mostRows >= 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(fixture.prompter.messages.size(), 1);  // the summary
    QCOMPARE(fixture.prompter.unexpected, 0);
    QCOMPARE(window->ListView1->topLevelItem(0)->text(3), QString("Harbour Bakery"));
    QCOMPARE(QString(window->Document().Project().Entries.Get(0)->Description), QString("Harbour Bakery"));
    // The title taken as description is the project's: Save and Exit keep it.
    QVERIFY(window->Document().Modified());
    QVERIFY(window->isWindowModified());
    QCOMPARE(fixture.server.RequestCount(), std::size_t{4});  // robots.txt, then the pages
    QVERIFY(QFileInfo::exists(QString::fromStdString(fixture.home / "copy/site.htm")));
  }

  void theWindowAnswersWhileALargePageArrives() {
    CrawlFixture fixture;
    // The x's alone fill 32 pieces of 32 KiB, and 32 pauses of 15 ms make about 480 ms.
    fixture.server.Route("/", Reply::Html(Page("Large", std::string(1 << 20, 'x'))).InPieces(32 << 10, 15));
    auto window = fixture.StartWithSite(1);
    QVERIFY(window);
    Watcher watcher;
    window->UpdatePages1Click();
    QVERIFY(watcher.sawDialog);
    // The page takes about half a second to arrive; the dialog's thread
    // went on handling its timer all along.
    QVERIFY2(watcher.ticksWhileOpen >= 20, qPrintable(QString::number(watcher.ticksWhileOpen)));
    // The limit lies below the 480 ms of the transfer, so a thread blocked for all of it would
    // fail here.
    QVERIFY2(watcher.longestGapMs < 400, qPrintable(QString::number(watcher.longestGapMs)));
  }

  void cancelAsksAndStopsOnlyOnYes_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes stops") << true;
    QTest::newRow("No goes on") << false;
  }
  void cancelAsksAndStopsOnlyOnYes() {
    QFETCH(bool, yes);
    CrawlFixture fixture;
    fixture.server.Route("/", Reply::Html(Page("Start", "<a href=\"slow.html\">slow</a>")));
    // At least 20 pieces 60 ms apart, so the page takes over a second and Cancel can be pressed
    // while it is still arriving.
    fixture.server.Route("/slow.html", Reply::Html(Page("Slow", std::string(2000, 'y'))).InPieces(100, 60));
    auto window = fixture.StartWithSite(2);
    QVERIFY(window);
    // Queued before the update starts, because the question comes up inside the key press below,
    // when the test has no other chance to answer.
    fixture.prompter.QueueAnswer(yes ? Answer::Yes : Answer::No);
    bool pressed = false;
    bool cancelled = false;
    Watcher watcher([&](TFQvlpp& dialog) {
      const bool slowShown = dialog.ListView1->topLevelItemCount() > 0 &&
                             dialog.ListView1->findItems("slow", Qt::MatchContains).size() > 0;
      // Waits for the row of the slow page, so that there is a transfer to stop. The flag limits
      // this to one key press; a second would ask a question beyond the script.
      if (!pressed && slowShown) {
        pressed = true;
        QTest::keyClick(&dialog, Qt::Key_Escape);  // Esc is Cancel
        // Can be read at once: keyClick delivers the key before it returns, and the scripted
        // prompter answers without waiting.
        cancelled = dialog.CancelRequested();
      }
    });
    window->UpdatePages1Click();
    QVERIFY(pressed);
    QCOMPARE(cancelled, yes);
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QCOMPARE(fixture.prompter.questions[0], QString(kCancelQuestion));
    const std::string slow = qvl::testing_support::ReadWholeFile(fixture.home / "copy/127.0.0.1/slow.html");
    // The unbroken run of 2000 y's is in the file only if the transfer went to its end, which must
    // happen exactly when the answer was No.
    QCOMPARE(slow.find(std::string(2000, 'y')) != std::string::npos, !yes);
    QCOMPARE(fixture.prompter.messages.size(), 1);  // the summary either way
  }

  void theConnectionsControlTakesEffectForTheNextTransfers() {
    CrawlFixture fixture;
    std::string links;
    for (int i = 0; i < 6; ++i) {
      const std::string name = "p" + std::to_string(i) + ".html";
      links += "<a href=\"" + name + "\">x</a>";
      fixture.server.Route("/" + name, Reply::Html(Page(name, std::string(600, 'z'))).InPieces(100, 20));
    }
    fixture.server.Route("/", Reply::Html(Page("Start", links)).InPieces(100, 40));
    auto window = fixture.StartWithSite(2);
    QVERIFY(window);
    QString shown;
    Watcher watcher([&](TFQvlpp& dialog) {
      // While the start page arrives, the user turns the connections down.
      if (dialog.ListView1->topLevelItemCount() == 1 && dialog.EdCnx->text() != "1") {
        for (int i = 0; i < 10; ++i) dialog.UDCnxClick(false);
        shown = dialog.EdCnx->text();
      }
    });
    window->UpdatePages1Click();
    QCOMPARE(shown, QString("1"));
    QCOMPARE(fixture.server.RequestCount(), std::size_t{8});  // robots.txt, then the pages
    // A finished connection may still be counted while the next one opens;
    // at the start's 7 connections all six pages would overlap.
    QVERIFY2(fixture.server.MostOpenAtOnce() <= 2,
             qPrintable(QString::number(fixture.server.MostOpenAtOnce())));
  }

  void unusedFilesAreRemovedThroughTheQuestionAndTheProcessingDialog() {
    CrawlFixture fixture;
    fixture.server.Route("/", Reply::Html(Page("Start", "<a href=\"old.html\">old</a>")));
    fixture.server.Route("/old.html", Reply::Html(Page("Old", "old")));
    auto window = fixture.StartWithSite(2, true);
    QVERIFY(window);
    window->UpdatePages1Click();
    const QString old = QString::fromStdString(fixture.home / "copy/127.0.0.1/old.html");
    QVERIFY(QFileInfo::exists(old));

    fixture.server.Route("/", Reply::Html(Page("Start", "no links any more")));
    fixture.prompter.QueueAnswer(Answer::Yes);
    Watcher watcher;
    // The window's thread busy while the crawl starts and asks: the display's
    // beginning and the question then arrive in one batch, as on a loaded machine.
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] {
      if (window->findChild<TFQvlpp*>() == nullptr) return;
      busy.stop();
      QThread::msleep(1500);
    });
    busy.start(0);
    window->UpdatePages1Click();
    QCOMPARE(fixture.prompter.questions.size(), 1);
    QVERIFY(fixture.prompter.questions[0].contains("Remove"));
    // A question of the program's, on the download window, not the crawl's caption.
    QCOMPARE(fixture.prompter.questionCaptions[0], QString(kAppTitle));
    QCOMPARE(fixture.prompter.questionOwners[0], QString(TFQvlpp::staticMetaObject.className()));
    QVERIFY(watcher.sawProcessing);
    QVERIFY(!QFileInfo::exists(old));
    QCOMPARE(fixture.prompter.unexpected, 0);
  }

  void aRefusalFromInsideTheCrawlComesOverTheMainWindowAlone() {
    CrawlFixture fixture;
    fixture.server.Route("/", Reply::Html(Page("Start", "start")));
    auto window = fixture.StartWithSite(1);
    QVERIFY(window);
    // Where the crawl's private temporary directory goes is a file: a
    // refusal the checks before the crawl cannot see.
    fixture.home.Write("cache-file", "not a folder");
    testing_support::ScopedEnv cache("XDG_CACHE_HOME", fixture.home / "cache-file");
    Watcher watcher;
    window->UpdatePages1Click();
    QVERIFY(!watcher.sawDownloadWindow);
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QVERIFY2(fixture.prompter.messages[0].contains("temporary directory"),
             qPrintable(fixture.prompter.messages[0]));
    QCOMPARE(fixture.prompter.icons[0], MessageIcon::Exclamation);
    QCOMPARE(fixture.prompter.messageOwners[0], QString(TFMain::staticMetaObject.className()));
    QCOMPARE(fixture.server.RequestCount(), std::size_t{0});
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void aFirstCrawlWithFailuresAsksNoRemoval() {
    CrawlFixture fixture;
    // One page stored, one address answered 404 and one whose server is
    // gone: both get the page that says so, which no question may offer.
    fixture.server.Route("/", Reply::Html(Page("Start",
                                               "<a href=\"a.html\">a</a> <a href=\"gone.html\">gone</a> "
                                               "<a href=\"http://127.0.0.1:9/closed.html\">closed</a>")));
    fixture.server.Route("/a.html", Reply::Html(Page("A", "a")));
    auto window = fixture.StartWithSite(2, /*removeUnused=*/true);
    QVERIFY(window);
    auto& entry = *window->Document().Project().Entries.Get(0);
    entry.External = 1;
    window->UpdatePages1Click();
    QCOMPARE(fixture.prompter.questions, QStringList());
    QCOMPARE(fixture.prompter.unexpected, 0);
    QCOMPARE(fixture.prompter.messages.size(), 1);  // the summary
    QVERIFY2(fixture.prompter.messages[0].contains("2 of 4 addresses stored"),
             qPrintable(fixture.prompter.messages[0]));
    // The page that says the address failed is there, the file a wrong
    // question would have offered.
    bool errorPageStored = false;
    for (QDirIterator it(QString::fromStdString(fixture.home / "copy"), QDirIterator::Subdirectories);
         it.hasNext();) {
      if (it.next().endsWith("/gone.html")) errorPageStored = true;
    }
    QVERIFY(errorPageStored);
  }

  // Goes from a project without entries, where the command stays silent, to one with an entry but
  // no file, where it must tell the user to save.
  void anUnsavedProjectIsNotCrawledAndSaysWhy() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    window->RefillList();
    window->UpdatePages1Click();  // no entries: nothing at all
    QVERIFY(fixture.prompter.messages.isEmpty());
    // The scripted entry dialog takes this step when AddEntry1Click opens it, which gives the
    // project its entry.
    fixture.entryScript = {{true, "http://127.0.0.1:9/"}};
    window->AddEntry1Click();
    window->UpdatePages1Click();
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QVERIFY(fixture.prompter.messages[0].contains("save", Qt::CaseInsensitive));
  }

  // The last two rows run past the limits: 99 and five up would be 104 but shows 100, and 2 with
  // five down would be -3 but shows 1.
  void theConnectionsStayWithinOneAndAHundred_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("clicks");  // positive: up
    QTest::addColumn<QString>("shown");
    QTest::newRow("up from 7") << 7 << 1 << "8";
    QTest::newRow("down from 7") << 7 << -1 << "6";
    QTest::newRow("never above 100") << 99 << 5 << "100";
    QTest::newRow("never below 1") << 2 << -5 << "1";
  }
  void theConnectionsStayWithinOneAndAHundred() {
    QFETCH(int, start);
    QFETCH(int, clicks);
    QFETCH(QString, shown);
    TPreferences prefs{};
    DefaultPreferences(&prefs);
    prefs.MaxConnections = static_cast<std::int16_t>(start);
    auto project = NewProject();
    testing_support::ScriptedPrompter prompter;
    // The dialog is built directly and not shown, as only its connections control is tested.
    TFQvlpp dialog(CrawlRequest{*project, "", prefs}, prompter);
    QCOMPARE(dialog.EdCnx->text(), QString::number(start));
    // The sign gives the direction and the size the number of clicks, so -5 means five calls with
    // false.
    for (int i = 0; i < std::abs(clicks); ++i) dialog.UDCnxClick(clicks > 0);
    QCOMPARE(dialog.EdCnx->text(), shown);
  }
};

}  // namespace qvl::ui

// Supplies main with the QApplication that widgets need. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(qvl::ui::CrawlDialogsTest)
#include "crawl_dialogs_test.moc"
