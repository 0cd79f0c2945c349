// SPDX-License-Identifier: GPL-3.0-or-later
// The quick view and the clipboard scan on the offscreen platform.
#include "ui/quick_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "crawl/local_storage.h"
#include "platform/paths.h"
#include "support/scoped_env.h"
#include "ui/clipboard_scan.h"
#include "ui/scripted_prompter.h"

namespace qvl::ui {

namespace {
class RecordingStarter : public ProgramStarter {
 public:
  IoResult Start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return succeed ? IoResult{} : IoResult::Failed(ENOENT);
  }
  std::vector<std::vector<std::string>> started;
  bool succeed = true;
};

// A project crawled once: two stored pages (one at level 3), a failed one,
// a pending one and an image, then as many more pages as asked.
struct CrawledProject {
  qvl::testing_support::ScratchDir dir;
  std::unique_ptr<TProject> project = NewProject();
  std::string projectFile;
  StorageLayout layout;

  explicit CrawledProject(int morePages = 0) {
    std::strcpy(project->BaseDir, dir.Path().c_str());
    project->StorageMode = TStorageMode::smShort;
    projectFile = dir.Path() + "/site.QVL";
    layout = MakeStorageLayout(project->BaseDir, projectFile.c_str(), project->StorageMode, "");
    UrlDatabase db;
    auto add = [&db](const char* url, const char* name, UrlState state, std::uint8_t level,
                     std::uint8_t notHtml, const char* title) {
      const int i = db.Add(url, name);
      db.Get(i).state = state;
      db.Get(i).level = level;
      db.Get(i).notHtml = notHtml;
      db.Get(i).title = title;
    };
    add("http://h/", "index.htm", UrlState::Stored, 1, 0, "Home &amp; Garden");
    add("http://h/deep.htm", "deep.htm", UrlState::Stored, 3, 0, "");
    add("http://h/gone.htm", "gone.htm", UrlState::Failed, 2, 0, "Gone");
    add("http://h/later.htm", "later.htm", UrlState::Pending, 2, 0, "Later");
    add("http://h/logo.gif", "logo.gif", UrlState::Stored, 2, 1, "");
    for (int i = 0; i < morePages; ++i) {
      const std::string name = "p" + std::to_string(i) + ".htm";
      add(("http://h/" + name).c_str(), name.c_str(), UrlState::Stored, 2, 0, name.c_str());
    }
    if (!db.Save(CompanionFile(layout, CompanionKind::Database).c_str())) qFatal("cannot save the database");
    const std::string index = LocalPath(layout, "http://h/", "index.htm");
    (void)MakeDirectoryPath(index.substr(0, index.rfind('/')));
    std::ofstream(index) << "<html>home</html>";
  }
};

QStringList Lines(const TFqvlbrow& dialog) {
  QStringList lines;
  for (int i = 0; i < dialog.LineCount(); ++i) lines << dialog.LineText(i);
  return lines;
}

void SelectRow(TFqvlbrow& dialog, int row) {
  dialog.List()->setCurrentIndex(dialog.List()->model()->index(row, 0));
}
}  // namespace

class TFqvlbrowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // No job of one test's dialogs runs into the next test.
  void cleanup() { jobs_.WaitAll(); }

  void listsStoredPagesIndentedInTheModeKeptForTheRun() {
    CrawledProject crawled;
    testing_support::ScriptedPrompter prompter;
    RecordingStarter starter;
    ListingMode mode = ListingMode::Titles;
    {
      TFqvlbrow dialog(prompter, starter, mode, jobs_);
      QVERIFY(dialog.LoadPages(*crawled.project, crawled.projectFile.c_str()));
      QVERIFY(dialog.WaitLoaded());
      QCOMPARE(Lines(dialog), (QStringList{"Home & Garden", "    http://h/deep.htm"}));
      dialog.Urls1Click();
      QCOMPARE(Lines(dialog), (QStringList{"http://h", "    http://h/deep.htm"}));
    }
    TFqvlbrow again(prompter, starter, mode, jobs_);
    QVERIFY(again.LoadPages(*crawled.project, crawled.projectFile.c_str()));
    QVERIFY(again.WaitLoaded());
    // The mode outlives the dialog.
    QCOMPARE(Lines(again).first(), QString("http://h"));
  }

  // Longer than the lines laid out at one go: the list is laid out again
  // for another listing mode and comes back to where the user was.
  void keepsItsPlaceAcrossListingModes() {
    CrawledProject crawled(50000);
    testing_support::ScriptedPrompter prompter;
    RecordingStarter starter;
    ListingMode mode = ListingMode::Titles;
    TFqvlbrow dialog(prompter, starter, mode, jobs_);
    dialog.show();
    QVERIFY(dialog.LoadPages(*crawled.project, crawled.projectFile.c_str()));
    QVERIFY(dialog.WaitLoaded());
    QScrollBar* bar = dialog.List()->verticalScrollBar();
    const auto laidOut = [&] { return bar->maximum() > dialog.LineCount() - 50; };
    QTRY_VERIFY(laidOut());
    bar->setValue(bar->maximum() - 100);
    const int place = bar->value();
    dialog.Urls1Click();
    QTest::qWait(50);
    QTRY_VERIFY(laidOut());
    QCOMPARE(bar->value(), place);
    QCOMPARE(dialog.LineText(dialog.LineCount() - 1), QString("  http://h/p49999.htm"));
  }

  void viewsThePageOrSaysWhyNot() {
    CrawledProject crawled;
    testing_support::ScriptedPrompter prompter;
    RecordingStarter starter;
    ListingMode mode = ListingMode::Titles;
    TFqvlbrow dialog(prompter, starter, mode, jobs_);
    QVERIFY(dialog.LoadPages(*crawled.project, crawled.projectFile.c_str()));
    QVERIFY(dialog.WaitLoaded());
    SelectRow(dialog, 0);
    dialog.BViewClick();
    QCOMPARE(starter.started.size(), std::size_t{1});
    QCOMPARE(starter.started[0].front(), std::string("xdg-open"));
    QCOMPARE(starter.started[0].back(), LocalPath(crawled.layout, "http://h/", "index.htm"));
    QVERIFY(prompter.messages.isEmpty());

    SelectRow(dialog, 1);  // its file was never stored
    dialog.BViewClick();
    QCOMPARE(starter.started.size(), std::size_t{1});
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(prompter.messages.first().contains("deep.htm"));
    QCOMPARE(prompter.icons.first(), MessageIcon::Stop);
  }

  void noDatabaseNoDialog() {
    qvl::testing_support::ScratchDir dir;
    auto project = NewProject();
    std::strcpy(project->BaseDir, dir.Path().c_str());
    testing_support::ScriptedPrompter prompter;
    RecordingStarter starter;
    ListingMode mode = ListingMode::Titles;
    QVERIFY(!ShowQuickView(nullptr, *project, (dir.Path() + "/never.QVL").c_str(), prompter, mode, jobs_,
                           starter));
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(prompter.messages.first().contains("never.b1"));
  }

  // A dialog closed while its database is still being read, or just after,
  // leaves the read and the freeing to jobs that outlive it.
  void closesAtAnyPointOfTheRead() {
    CrawledProject crawled;
    testing_support::ScriptedPrompter prompter;
    RecordingStarter starter;
    ListingMode mode = ListingMode::Titles;
    for (int i = 0; i < 20; ++i) {
      auto dialog = std::make_unique<TFqvlbrow>(prompter, starter, mode, jobs_);
      QVERIFY(dialog->LoadPages(*crawled.project, crawled.projectFile.c_str()));
      if (i % 2 == 1) QVERIFY(dialog->WaitLoaded());
    }
    QVERIFY(jobs_.Running() > 0);
    jobs_.WaitAll();
    QCOMPARE(jobs_.Running(), 0);
    QVERIFY(prompter.messages.isEmpty());
  }

  void clipboardScan() {
    auto project = NewProject();
    for (const char* url : {"http://a/", "http://b/"}) (void)AddEntry(*project, NewEntryFromURL(url));
    project->SelIndex = 0;
    testing_support::ScriptedPrompter prompter;
    QGuiApplication::clipboard()->setText("http://x/ http://b http://x/ http://y/");
    const auto added = ScanTextIntoProject(nullptr, ClipboardText(), *project, prompter);
    QCOMPARE(added, (std::vector<int>{1, 2}));
    QVERIFY(prompter.messages.isEmpty());

    QGuiApplication::clipboard()->setText("nothing new: http://a");
    QVERIFY(ScanTextIntoProject(nullptr, ClipboardText(), *project, prompter).empty());
    QCOMPARE(prompter.messages.size(), 1);

    // One address, said in the singular.
    QGuiApplication::clipboard()->setText(QString("http://long/") + QString(300, 'x'));
    QVERIFY(ScanTextIntoProject(nullptr, ClipboardText(), *project, prompter).empty());
    QCOMPARE(prompter.messages.size(), 2);
    QCOMPARE(prompter.messages.last(),
             QString("1 address was longer than an entry holds (254 characters) and was skipped."));

    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    QVERIFY(ClipboardText().isNull());
    QVERIFY(ScanTextIntoProject(nullptr, ClipboardText(), *project, prompter).empty());
    QCOMPARE(prompter.messages.size(), 3);
    QVERIFY(prompter.messages.last().contains("no text"));
    QCOMPARE(project->Entries.Count(), 4);
  }

 private:
  BackgroundJobs jobs_;
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::TFqvlbrowTest)
#include "quick_view_test.moc"
