// Renders the desktop program's windows to PNG files on Qt's offscreen
// platform, for anyone to look at:
//   QT_QPA_PLATFORM=offscreen screenshots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "project/project_file.h"
#include "ui/about_box.h"
#include "ui/app_icon.h"
#include "ui/main_fixture.h"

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
  qvl::ui::testing::MainFixture fixture;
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
  ok = AboutBox(out) && ok;
  ok = Icon(out) && ok;
  return ok ? 0 : 1;
}
