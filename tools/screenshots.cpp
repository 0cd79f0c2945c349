// Renders the desktop program's windows to PNG files on Qt's offscreen
// platform, for anyone to look at:
//   QT_QPA_PLATFORM=offscreen screenshots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <cstdio>

#include "project/project_file.h"
#include "ui/about_box.h"
#include "ui/app_icon.h"
#include "support/test_http_server.h"
#include "ui/main_fixture.h"
#include "ui/tfqvlpp.h"
#include "ui/ttfpro.h"

namespace {

bool Save(QWidget& widget, const QString& path) {
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget)) return false;
  QTest::qWait(50);
  const bool ok = widget.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

bool MainWindow(const QString& out) {
  qvl::testing_support::MainFixture fixture;
  auto project = qvl::NewProject();
  std::snprintf(project->Description, sizeof project->Description, "Sites to read on the train");
  for (const char* url : {"http://127.0.0.1/bakery/", "http://127.0.0.1/docs/manual/", "http://127.0.0.1/blog/"}) {
    if (qvl::AddEntry(*project, qvl::NewEntryFromURL(url)) < 0) return false;
  }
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
  for (int i = 1; i <= 8; ++i) {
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
  fixture.WritePreferences(
      [&](qvl::TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
  auto window = fixture.Start();
  if (!window) return false;
  bool saved = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<qvl::ui::TFQvlpp*>(QApplication::activeModalWidget());
    if (saved || dialog == nullptr || dialog->ListView1->topLevelItemCount() < 5 ||
        dialog->Label3->text().isEmpty()) {
      return;
    }
    saved = true;
    const QString file = out + "/download-dialog.png";
    const bool ok = dialog->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
  });
  watcher.start(100);
  window->UpdatePages1Click();
  return saved;
}

bool ProcessingDialog(const QString& out) {
  std::function<int()> job;
  qvl::ui::TTFPro dialog("Vix Quorvalen", "Removing files no page links to...", job);
  bool ok = false;
  job = [&] {
    ok = dialog.grab().save(out + "/processing-dialog.png");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out + "/processing-dialog.png"));
    return 0;
  };
  dialog.exec();
  return ok;
}

bool AboutBox(const QString& out) {
  qvl::ui::TAboutB1 box;
  return Save(box, out + "/about-box.png");
}

bool Icon(const QString& out) {
  const bool ok = qvl::ui::DrawAppIcon(64).save(out + "/icon-64.png");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out + "/icon-64.png"));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  if (!QDir().mkpath(out)) return std::fprintf(stderr, "screenshots: cannot make %s\n", argv[1]), 1;
  bool ok = MainWindow(out);
  ok = DownloadDialog(out) && ok;
  ok = ProcessingDialog(out) && ok;
  ok = AboutBox(out) && ok;
  ok = Icon(out) && ok;
  return ok ? 0 : 1;
}
