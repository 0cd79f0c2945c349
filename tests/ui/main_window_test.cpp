// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the offscreen platform: start-up, the entry list, the
// view toggles and the commands that reach the browser.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "project/project_file.h"
#include "ui/main_fixture.h"

namespace qvl::ui {

using testing_support::EntryScript;
using testing_support::MainFixture;

namespace {

QStringList Urls(const QTreeWidget* list) {
  QStringList urls;
  for (int i = 0; i < list->topLevelItemCount(); ++i) urls << list->topLevelItem(i)->text(2);
  return urls;
}

int Selected(const QTreeWidget* list) {
  const auto items = list->selectedItems();
  return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

}  // namespace

// Each view toggle hides its element and brings it back as high as before.
void ToggleAndRestore(TFMain& w) {
  TFMain* window = &w;
  struct Toggle {
    QAction* action;
    QWidget* element;
  };
  for (const Toggle& t :
       {Toggle{window->ViewToolbar1, window->BB}, Toggle{window->ViewDescriptionPanel1, window->PDesc},
        Toggle{window->ViewStatusbar1, window->statusBar()}}) {
    QVERIFY(t.action->isChecked());
    const int before = t.element->height();
    t.action->trigger();
    QVERIFY(!t.action->isChecked());
    QVERIFY(!t.element->isVisible());
    t.action->trigger();
    QVERIFY(t.element->isVisible());
    QTRY_COMPARE(t.element->height(), before);
  }
}

class TFMainTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void firstStartShowsAboutAndAnEmptyUntitledProject() {
    MainFixture fixture;
    auto window = fixture.Start();
    QVERIFY(window);
    QCOMPARE(fixture.aboutShown, 1);
    QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen (untitled)"));
    QCOMPARE(window->ListView1->topLevelItemCount(), 0);
    QVERIFY(fixture.prompter.messages.isEmpty());
    QVERIFY(window->LBDesc->text().contains("Base directory:"));
  }

  void startupReopensTheLastProjectOnlyWhenItExists_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing") << true;
    QTest::newRow("deleted since") << false;
  }
  void startupReopensTheLastProjectOnlyWhenItExists() {
    QFETCH(bool, exists);
    MainFixture fixture;
    std::string path = fixture.WriteProject("site.QVL", {"http://127.0.0.1/a/", "http://127.0.0.1/b/"});
    if (!exists) std::remove(path.c_str());
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
    auto window = fixture.Start();
    QVERIFY(window);
    QCOMPARE(fixture.aboutShown, 0);
    QVERIFY(fixture.prompter.messages.isEmpty());
    if (exists) {
      QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen - site.QVL"));
      QCOMPARE(Urls(window->ListView1), QStringList({"http://127.0.0.1/a/", "http://127.0.0.1/b/"}));
    } else {
      QCOMPARE(window->windowTitle().remove("[*]"), QString("Vix Quorvalen (untitled)"));
      QCOMPARE(window->ListView1->topLevelItemCount(), 0);
    }
  }

  // quorvalen FILE, as a file manager starts it for a project file.
  void aProjectNamedAtStartIsOpenedInsteadOfTheLastOne_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("title");
    QTest::newRow("existing, relative") << "other.QVL"
                                        << "Vix Quorvalen - other.QVL";
    QTest::newRow("missing") << "absent.QVL"
                             << "Vix Quorvalen (untitled)";
  }
  void aProjectNamedAtStartIsOpenedInsteadOfTheLastOne() {
    QFETCH(QString, named);
    QFETCH(QString, title);
    MainFixture fixture;
    const std::string last = fixture.WriteProject("site.QVL", {"http://127.0.0.1/a/"});
    const std::string other = fixture.WriteProject("other.QVL", {"http://127.0.0.1/other/"});
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", last.c_str()); });
    const QString oldDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(fixture.home.Path())));
    fixture.startProject = named.toStdString();
    auto window = fixture.Start();
    QVERIFY(QDir::setCurrent(oldDirectory));
    QVERIFY(window);
    QCOMPARE(window->windowTitle().remove("[*]"), title);
    if (named == "other.QVL") {
      QVERIFY(fixture.prompter.messages.isEmpty());
      QCOMPARE(Urls(window->ListView1), QStringList({"http://127.0.0.1/other/"}));
      // Remembered by its full name: the next start may be elsewhere.
      QCOMPARE(QString(window->Preferences().LastProject), QString::fromStdString(other));
    } else {
      QCOMPARE(fixture.prompter.messages.size(), 1);
      QVERIFY2(fixture.prompter.messages.first().contains("absent.QVL"),
               qPrintable(fixture.prompter.messages.first()));
      QCOMPARE(window->ListView1->topLevelItemCount(), 0);
    }
  }

  void commandsWithoutTheirDialogAreDisabled() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start(MainDialogs{});
    QVERIFY(window);
    for (QAction* action : {window->AddEntry1, window->EditEntry1, window->EditDescription1,
                            window->Preferences1, window->BrowseProject1, window->ScanURLfromclipboard1}) {
      QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    }
    QVERIFY(!window->BLocal->isEnabled());
    QVERIFY(window->DeleteEntry1->isEnabled());
    QVERIFY(window->New1->isEnabled());
  }

  // The program's own dialogs leave no command of a menu, pop-up or
  // button disabled.
  void theProgramsDialogsEnableEveryCommand() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start(StandardDialogs());
    QVERIFY(window);
    QList<QMenu*> menus = {window->PopupMenu1, window->PopupOptions};
    for (QAction* bar : window->menuBar()->actions()) menus << bar->menu();
    for (QMenu* menu : menus) {
      for (QAction* action : menu->actions()) {
        QVERIFY2(action->isSeparator() || action->isEnabled(), qPrintable(action->text()));
      }
    }
    for (QToolButton* button : window->BB->findChildren<QToolButton*>()) {
      QVERIFY2(button->isEnabled(), qPrintable(button->toolTip()));
    }
  }

  void addPlacesAfterTheSelectionAndEditOpensTheSelectedEntry() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    fixture.entryScript = {{true, "http://127.0.0.1/1/"}, {true, "http://127.0.0.1/2/"}, {false, ""}};
    window->AddEntry1Click();
    window->AddEntry1Click();
    window->AddEntry1Click();  // cancelled: nothing added
    QCOMPARE(Urls(window->ListView1), QStringList({"http://127.0.0.1/1/", "http://127.0.0.1/2/"}));
    QCOMPARE(Selected(window->ListView1), 1);
    QVERIFY(window->Document().Modified());

    // With the first selected, the next entry goes between the two.
    window->SelectItem(0);
    fixture.entryScript = {{true, "http://127.0.0.1/between/"}};
    window->AddEntry1Click();
    QCOMPARE(Urls(window->ListView1),
             QStringList({"http://127.0.0.1/1/", "http://127.0.0.1/between/", "http://127.0.0.1/2/"}));
    QCOMPARE(Selected(window->ListView1), 1);

    // Enter in the list edits the selected entry, in place.
    window->SelectItem(2);
    fixture.entryCalls.clear();
    fixture.entryScript = {{true, "http://127.0.0.1/edited/"}};
    QTest::keyClick(window->ListView1, Qt::Key_Return);
    QCOMPARE(fixture.entryCalls.size(), std::size_t{1});
    QCOMPARE(fixture.entryCalls[0].first, EntryDialogKind::Edit);
    QCOMPARE(fixture.entryCalls[0].second, std::string("http://127.0.0.1/2/"));
    QCOMPARE(window->ListView1->topLevelItem(2)->text(2), QString("http://127.0.0.1/edited/"));
    QCOMPARE(window->Document().Project().Entries.Get(2)->URL, "http://127.0.0.1/edited/");
    QCOMPARE(window->Document().Project().Entries.Count(), 3);
  }

  // The project's own placement index is stale after a load; the scan
  // places after the selection, and the list keeps the project's order.
  void clipboardScanAddsAfterTheSelectedEntry() {
    MainFixture fixture;
    std::string path = fixture.WriteProject("two.QVL", {"http://h/1/", "http://h/2/"});
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
    MainDialogs dialogs = fixture.Dialogs();
    dialogs.scanClipboard = StandardDialogs().scanClipboard;
    auto window = fixture.Start(dialogs);
    QVERIFY(window);
    window->SelectItem(0);
    QGuiApplication::clipboard()->setText("see http://h/new-a and http://h/2 and http://h/new-b");
    window->ScanURLfromclipboard1Click();
    const QStringList expected = {"http://h/1/", "http://h/new-a", "http://h/new-b", "http://h/2/"};
    QCOMPARE(Urls(window->ListView1), expected);
    QStringList entries;
    const TProject& project = window->Document().Project();
    for (int i = 0; i < project.Entries.Count(); ++i) entries << project.Entries.Get(i)->URL;
    QCOMPARE(entries, expected);
    QVERIFY(window->Document().Modified());
    QVERIFY(fixture.prompter.messages.isEmpty());
  }

  void deletingTheSecondOfThreeSelectsTheNewSecond() {
    MainFixture fixture;
    std::string path = fixture.WriteProject("three.QVL", {"http://h/1", "http://h/2", "http://h/3"});
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
    auto window = fixture.Start();
    QVERIFY(window);
    window->SelectItem(1);
    window->DeleteEntry1Click();
    QCOMPARE(Urls(window->ListView1), QStringList({"http://h/1", "http://h/3"}));
    QCOMPARE(Selected(window->ListView1), 1);
    QCOMPARE(window->Document().Project().Entries.Count(), 2);
    QVERIFY(window->Document().Modified());
    // Deleting the last entry selects the one before it.
    window->DeleteEntry1Click();
    QCOMPARE(Selected(window->ListView1), 0);
    QVERIFY(fixture.prompter.messages.isEmpty());
  }

  void editAndDeleteWithoutSelectionSayOnlySo() {
    MainFixture fixture;
    std::string path = fixture.WriteProject("one.QVL", {"http://h/1"});
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
    auto window = fixture.Start();
    QVERIFY(window);
    window->ListView1->clearSelection();
    window->EditEntry1Click();
    window->DeleteEntry1Click();
    QCOMPARE(fixture.prompter.messages.size(), 2);
    QCOMPARE(fixture.prompter.icons,
             QList<MessageIcon>({MessageIcon::Information, MessageIcon::Information}));
    QVERIFY(fixture.entryCalls.empty());
    QCOMPARE(window->Document().Project().Entries.Count(), 1);
    QVERIFY(!window->Document().Modified());
  }

  void viewTogglesHideAndRestoreTheirHeights() {
    // At the usual size and with a large font, the description panel shows
    // its three lines whole.
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPointSize(14);
    for (const QFont& font : {usual, large}) {
      QApplication::setFont(font);
      MainFixture fixture;
      fixture.WritePreferences();
      auto window = fixture.Start();
      QVERIFY(window);
      QVERIFY(window->LBDesc->height() >= 3 * QFontMetrics(font).lineSpacing());
      ToggleAndRestore(*window);
    }
    QApplication::setFont(usual);
  }

  void viewPagesOpensTheIndexPageOnlyWhenThereIsOne() {
    MainFixture fixture;
    std::string path = fixture.WriteProject("site.QVL", {"http://h/1"});
    {
      auto project = NewProject();
      QVERIFY(LoadProject(path.c_str(), *project) == ProjectLoad::Loaded);
      std::snprintf(project->BaseDir, sizeof project->BaseDir, "%s", fixture.home.Path().c_str());
      QVERIFY(SaveProject(path.c_str(), *project));
    }
    fixture.WritePreferences(
        [&](TPreferences& p) { std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str()); });
    auto window = fixture.Start();
    QVERIFY(window);
    window->ViewPages1Click();
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QVERIFY(fixture.starter.started.empty());

    const std::string index = fixture.home.Write("site.htm", "<html></html>");
    window->ViewPages1Click();
    QCOMPARE(fixture.starter.started.size(), std::size_t{1});
    QCOMPARE(fixture.starter.started[0].back(), index);

    // No program at all can show it: one stop message.
    fixture.starter.succeed = false;
    window->ViewPages1Click();
    QCOMPARE(fixture.prompter.icons.last(), MessageIcon::Stop);
    QCOMPARE(fixture.prompter.messages.size(), 2);
  }

  void viewPagesOfAnUntitledProjectDoesNothing() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    window->ViewPages1Click();
    QVERIFY(fixture.starter.started.empty());
    QVERIFY(fixture.prompter.messages.isEmpty());
  }

  void viewOriginalEntryGivesItsAddressToTheBrowser() {
    MainFixture fixture;
    std::string path = fixture.WriteProject("one.QVL", {"http://127.0.0.1/start/"});
    fixture.WritePreferences([&](TPreferences& p) {
      std::snprintf(p.LastProject, sizeof p.LastProject, "%s", path.c_str());
      std::snprintf(p.WebBrowser, sizeof p.WebBrowser, "/bin/true");
    });
    auto window = fixture.Start();
    QVERIFY(window);
    window->ViewEntrywithbrowser1Click();  // nothing selected: nothing happens
    QVERIFY(fixture.starter.started.empty());
    window->SelectItem(0);
    window->ViewEntrywithbrowser1Click();
    QCOMPARE(fixture.starter.started.size(), std::size_t{1});
    QCOMPARE(fixture.starter.started[0], (std::vector<std::string>{"xdg-open", "http://127.0.0.1/start/"}));

    // xdg-open failing is seen by its exit status: the preferences' browser
    // is tried next.
    fixture.starter.started.clear();
    fixture.starter.exitStatus["xdg-open"] = 4;
    window->ViewEntrywithbrowser1Click();
    QCOMPARE(fixture.starter.started.size(), std::size_t{2});
    QCOMPARE(fixture.starter.started[1], (std::vector<std::string>{"/bin/true", "http://127.0.0.1/start/"}));
    QVERIFY(fixture.prompter.messages.isEmpty());

    // When every way fails, one message names each command and why.
    fixture.starter.exitStatus["/bin/true"] = 1;
    window->ViewEntrywithbrowser1Click();
    QCOMPARE(fixture.prompter.messages.size(), 1);
    const QString said = fixture.prompter.messages[0];
    QVERIFY2(said.contains("xdg-open http://127.0.0.1/start/: ended with exit status 4"), qPrintable(said));
    QVERIFY2(said.contains("/bin/true http://127.0.0.1/start/: ended with exit status 1"), qPrintable(said));
    QVERIFY2(said.contains("the desktop names no web browser"), qPrintable(said));
    QCOMPARE(fixture.prompter.icons[0], MessageIcon::Stop);
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::TFMainTest)
#include "main_window_test.moc"
