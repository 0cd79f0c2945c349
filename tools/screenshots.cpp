// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the desktop program's windows to PNG files on Qt's offscreen
// platform, for anyone to look at:
//   QT_QPA_PLATFORM=offscreen screenshots OUT_DIR
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "platform/paths.h"
#include "project/project_file.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"
#include "ui/about_box.h"
#include "ui/app_icon.h"
#include "ui/app_title.h"
#include "ui/clipboard_scan.h"
#include "ui/help_context.h"
#include "ui/help_viewer.h"
#include "ui/main_fixture.h"
#include "ui/scripted_prompter.h"
#include "ui/entry_dialog.h"
#include "ui/local_options_dialog.h"
#include "ui/preferences_dialog.h"
#include "ui/quick_view.h"
#include "ui/download_dialog.h"
#include "ui/processing_dialog.h"

namespace {

// Shows the widget, waits until it is on screen and writes its picture. A widget that is never
// exposed gives false and no file. It needs control back after show(), so it does not suit a
// dialog that is run with exec().
bool Save(QWidget& widget, const QString& path) {
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget)) return false;
  // Lets the event loop handle layout and paint events that are still queued, so the grab does not
  // catch a half-drawn window.
  QTest::qWait(50);
  // The image format follows from the file name's ending, and save() returns false if the file
  // cannot be written.
  const bool ok = widget.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

// The window gets its content by the program's own way: a project is saved to a file, the
// preferences name that file as the last project, and the window is then started. Both files must
// be written before Start().
bool MainWindow(const QString& out) {
  qvl::testing_support::MainFixture fixture;
  auto project = qvl::NewProject();
  std::snprintf(project->Description, sizeof project->Description, "Sites to read on the train");
  for (const char* url : {"http://127.0.0.1/bakery/", "http://127.0.0.1/docs/manual/", "http://127.0.0.1/blog/"}) {
    if (qvl::AddEntry(*project, qvl::NewEntryFromURL(url)) < 0) return false;
  }
  // The index counts from 0. The project keeps the entry, and changes made through this pointer
  // must come before SaveProject, since the window reads the file and not this object.
  qvl::TEntry* second = project->Entries.Get(1);
  second->MaxLevels = 3;
  std::snprintf(second->Description, sizeof second->Description, "The product manual");
  project->Entries.Get(2)->Enabled = 0;
  const std::string path = fixture.home / "reading.QVL";
  if (!qvl::SaveProject(path.c_str(), *project)) return false;
  fixture.WritePreferences(
      [&](qvl::TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
  auto window = fixture.Start();
  if (!window) return false;
  window->resize(640, 360);
  window->SelectItem(1);
  return Save(*window, out + "/main-window.png");
}

// The download dialog once several connections are busy.
bool DownloadDialog(const QString& out) {
  qvl::testing_support::TestHttpServer server;
  std::string links;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "/docs/chapter-" + std::to_string(i) + "-of-the-long-manual.html";
    links += "<a href=\"" + name + "\">" + std::to_string(i) + "</a> ";
    server.Route(name, qvl::testing_support::Reply::Html("<html><title>" + name + "</title>" + std::string(30000, 'x'))
                           .InPieces(1000, 40 + 10 * i));
  }
  server.Route("/", qvl::testing_support::Reply::Html("<html><title>Manual</title><body>" + links + "</body></html>"));
  qvl::testing_support::MainFixture fixture;
  auto project = qvl::NewProject();
  auto entry = qvl::NewEntryFromURL(server.Url("/").c_str());
  entry->MaxLevels = 2;
  if (qvl::AddEntry(*project, std::move(entry)) < 0) return false;
  std::snprintf(project->BaseDir, sizeof project->BaseDir, "%s", (fixture.home / "copy").c_str());
  const std::string path = fixture.home / "manual.QVL";
  if (!qvl::SaveProject(path.c_str(), *project)) return false;
  fixture.WritePreferences([&](qvl::TPreferences& p) {
    std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str());
    // One site, more connections than it is given: the rest wait.
    p.MaxConnections = 12;
    p.MaxPerHost = 3;
  });
  auto window = fixture.Start();
  if (!window) return false;
  bool saved = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<qvl::ui::TFQvlpp*>(QApplication::activeModalWidget());
    if (saved || dialog == nullptr || dialog->WaitingText().isEmpty() || dialog->Label3->text().isEmpty()) {
      return;
    }
    saved = true;
    const QString file = out + "/download-dialog.png";
    const bool ok = dialog->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    // The rest of the site is not needed for the picture.
    dialog->Stop();
  });
  watcher.start(100);
  window->UpdatePages1Click();
  return saved;
}

// The processing dialog part way through a removal.
bool ProcessingDialog(const QString& out) {
  qvl::ui::TTFPro dialog("Processing", "Removing unused files...");
  dialog.ShowProgress(41216, 120000);
  return Save(dialog, out + "/processing-dialog.png");
}

// A crawl refused before its window opens: the base directory is read-only.
bool RefusalMessage(const QString& out) {
  qvl::testing_support::MainFixture fixture;
  fixture.WritePreferences();
  auto window = fixture.Start();
  if (!window) return false;
  window->resize(640, 360);
  QMessageBox box(QMessageBox::Warning, qvl::ui::kAppTitle,
                  "The base directory /home/reader/Copies cannot be written: Permission denied.", QMessageBox::Ok,
                  window.get());
  return Save(box, out + "/refusal-message.png");
}

// The box needs no data, so it can be shown as constructed.
bool AboutBox(const QString& out) {
  qvl::ui::TAboutB1 box;
  return Save(box, out + "/about-box.png");
}

bool EntryDialog(const QString& out) {
  qvl::testing_support::ScriptedPrompter prompter;
  qvl::ui::TFEntry dialog(prompter);
  auto entry = qvl::NewEntryFromURL("http://www.example.com/manual/");
  std::snprintf(entry->Description, sizeof entry->Description, "The product manual");
  entry->MaxLevels = 3;
  std::snprintf(entry->Include, sizeof entry->Include, "/manual/");
  std::snprintf(entry->Exclude, sizeof entry->Exclude, "/manual/print/");
  qvl::SetRenderOptions(*entry, true, false);
  dialog.Load(*entry);
  dialog.setWindowTitle("Edit Entry");
  bool ok = Save(dialog, out + "/entry-dialog.png");
  // The other tabs, each as the user sees it.
  auto* tabs = dialog.findChild<QTabWidget*>("EntryTabs");
  for (int tab = 1; tabs != nullptr && tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    ok = Save(dialog, out + QString("/entry-dialog-%1.png").arg(tab + 1)) && ok;
  }
  return ok && tabs != nullptr;
}

bool LocalOptions(const QString& out) {
  auto project = qvl::NewProject();
  std::snprintf(project->BaseDir, sizeof project->BaseDir, "/home/reader/Copies");
  std::snprintf(project->Description, sizeof project->Description, "Sites to read on the train");
  project->DaysUpdate = 7;
  project->RemoveUnused = 1;
  qvl::testing_support::ScriptedPrompter prompter;
  qvl::ui::TFLocal dialog(prompter);
  dialog.Load(*project);
  dialog.setWindowTitle("Local Options");
  return Save(dialog, out + "/local-options.png");
}

// One picture per tab.
bool Preferences(const QString& out) {
  qvl::TPreferences prefs;
  // The defaults must come first; called later, they would overwrite the sample values set below.
  qvl::DefaultPreferences(&prefs);
  std::snprintf(prefs.WebBrowser, sizeof prefs.WebBrowser, "/usr/bin/firefox");
  std::snprintf(prefs.ProxyAddress, sizeof prefs.ProxyAddress, "proxy.example.net");
  prefs.ProxyPort = 3128;
  std::snprintf(prefs.HttpUser, sizeof prefs.HttpUser, "reader");
  std::snprintf(prefs.HttpPass, sizeof prefs.HttpPass, "secret");
  qvl::testing_support::ScriptedPrompter prompter;
  qvl::ui::TFOption dialog(prompter);
  dialog.Load(prefs);
  dialog.setWindowTitle("Preferences");
  // Found by object name, so a renamed tab control ends in false here instead of a null access.
  auto* tabs = dialog.findChild<QTabWidget*>("PageControl1");
  if (tabs == nullptr) return false;
  bool ok = true;
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    // Files are numbered from 1, so tab 0 becomes preferences-1.png. Save stands before "&& ok",
    // so the remaining tabs are still pictured after one fails.
    ok = Save(dialog, out + QString("/preferences-%1.png").arg(tab + 1)) && ok;
  }
  return ok;
}

// A project crawled once, with pages on three levels.
bool QuickView(const QString& out) {
  qvl::testing_support::ScratchDir dir;
  auto project = qvl::NewProject();
  std::snprintf(project->BaseDir, sizeof project->BaseDir, "%s", dir.Path().c_str());
  const std::string projectFile = dir.Path() + "/manual.QVL";
  const qvl::StorageLayout layout =
      qvl::MakeStorageLayout(project->BaseDir, projectFile.c_str(), project->StorageMode, "");
  qvl::UrlDatabase db;
  struct Page {
    const char* url;
    const char* name;
    std::uint8_t level;
    const char* title;
  };
  const Page pages[] = {
      {"http://www.example.com/manual/", "index.htm", 1, "The Manual &ndash; Contents"},
      {"http://www.example.com/manual/start.html", "start.htm", 2, "Getting started"},
      {"http://www.example.com/manual/install.html", "install.htm", 3, "Installing on Linux"},
      {"http://www.example.com/manual/first-copy.html", "first-copy.htm", 3, "Your first copy"},
      {"http://www.example.com/manual/options.html", "options.htm", 2, "Options &amp; preferences"},
      {"http://www.example.com/manual/proxy.html", "proxy.htm", 3, "Working behind a proxy"},
      {"http://www.example.com/manual/faq.html", "faq.htm", 2, "Questions and answers"},
  };
  for (const Page& page : pages) {
    const int i = db.Add(page.url, page.name);
    if (i < 0) return false;
    db.Get(i).state = qvl::UrlState::Stored;
    db.Get(i).level = page.level;
    db.Get(i).title = page.title;
  }
  if (!db.Save(qvl::CompanionFile(layout, qvl::CompanionKind::Database).c_str())) return false;
  qvl::testing_support::ScriptedPrompter prompter;
  qvl::testing_support::RecordingStarter starter;
  qvl::ui::ListingMode mode = qvl::ui::ListingMode::Titles;
  qvl::ui::BackgroundJobs jobs;
  qvl::ui::TFqvlbrow dialog(prompter, starter, mode, jobs);
  if (!dialog.LoadPages(*project, projectFile.c_str()) || !dialog.WaitLoaded()) return false;
  dialog.List()->setCurrentIndex(dialog.List()->model()->index(2, 0));
  return Save(dialog, out + "/quick-view.png");
}

// One viewer serves both pictures: the contents first, then the page for the preferences.
bool HelpWindow(const QString& out) {
  QWidget owner;
  qvl::ui::HelpViewer viewer(QString::fromStdString(qvl::HelpFilePath()), &owner);
  viewer.ShowContents(&owner);
  // Window() can be null, for instance when no help was opened, and the check keeps it from being
  // dereferenced.
  bool ok = viewer.Window() != nullptr && Save(*viewer.Window(), out + "/help-contents.png");
  viewer.ShowContext(qvl::ui::kHelpPreferences, &owner);
  // ok comes last, so a failed first picture does not prevent the second.
  ok = viewer.Window() != nullptr && Save(*viewer.Window(), out + "/help-preferences.png") && ok;
  return ok;
}

// The main window after a scan of a clipboard with two new addresses and
// one already in the project; and the notice of a clipboard without text.
bool ClipboardScan(const QString& out) {
  qvl::testing_support::MainFixture fixture;
  const std::string path =
      fixture.WriteProject("reading.QVL", {"http://127.0.0.1/bakery/", "http://127.0.0.1/blog/"});
  fixture.WritePreferences(
      [&](qvl::TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
  qvl::ui::MainDialogs dialogs = fixture.Dialogs();
  // Swaps the fixture's clipboard step for the program's standard one, so that a real scan runs.
  // This must be done before the dialogs are handed to Start.
  dialogs.scanClipboard = qvl::ui::StandardDialogs().scanClipboard;
  auto window = fixture.Start(dialogs);
  if (!window) return false;
  window->resize(640, 300);
  window->SelectItem(0);
  // The clipboard has to hold the text before the menu action reads it.
  QApplication::clipboard()->setText(
      "Worth keeping: http://127.0.0.1/recipes/bread.html and http://127.0.0.1/blog "
      "and also http://127.0.0.1/shop/ (open on Sundays)");
  window->ScanURLfromclipboard1Click();
  // 2 entries and 2 new addresses make 4. ".../blog" is found again although the project has it as
  // ".../blog/"; a fifth row would mean it was added twice, and no picture is taken.
  bool ok = window->ListView1->topLevelItemCount() == 4 && Save(*window, out + "/clipboard-scan.png");
  // Built directly here, not by a scan, so its text has to be kept equal to the program's by hand.
  QMessageBox notice(QMessageBox::Information, qvl::ui::kAppTitle, "The clipboard holds no text.",
                     QMessageBox::Ok);
  ok = Save(notice, out + "/clipboard-no-text.png") && ok;
  return ok;
}

// The icon is drawn straight to an image, so no window has to be shown or waited for.
bool Icon(const QString& out) {
  const bool ok = qvl::ui::DrawAppIcon(64).save(out + "/icon-64.png");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out + "/icon-64.png"));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  // A second argument sets the font's size in points, as a user with large
  // fonts has it.
  if (argc > 2) {
    QFont font = QApplication::font();
    font.setPointSize(std::atoi(argv[2]));
    QApplication::setFont(font);
  }
  if (!QDir().mkpath(out)) return std::fprintf(stderr, "screenshots: cannot make %s\n", argv[1]), 1;
  bool ok = MainWindow(out);
  ok = DownloadDialog(out) && ok;
  ok = ProcessingDialog(out) && ok;
  ok = RefusalMessage(out) && ok;
  ok = AboutBox(out) && ok;
  ok = EntryDialog(out) && ok;
  ok = LocalOptions(out) && ok;
  ok = Preferences(out) && ok;
  ok = QuickView(out) && ok;
  ok = HelpWindow(out) && ok;
  ok = ClipboardScan(out) && ok;
  ok = Icon(out) && ok;
  return ok ? 0 : 1;
}
