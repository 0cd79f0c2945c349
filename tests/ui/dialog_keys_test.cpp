// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog answers Enter with OK wherever the focus stands (after Tab
// has gone round the buttons too), except in a multi-line field where it
// starts a line, and Esc with Cancel, as a user presses them.
#include <QApplication>
#include <QPlainTextEdit>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "platform/paths.h"
#include "support/scoped_env.h"
#include "ui/about_box.h"
#include "ui/entry_dialog.h"
#include "ui/local_options_dialog.h"
#include "ui/main_fixture.h"
#include "ui/preferences_dialog.h"
#include "ui/quick_view.h"
#include "ui/scripted_prompter.h"

namespace qvl::ui {

namespace {

struct Made {
  std::unique_ptr<QDialog> dialog;
  std::function<bool()> accepted;  // what Enter is to have done
};

// Shows dialog, presses Tab tabs times, then key; false when the dialog
// never became active. *atKey: the widget that had the focus for key.
bool Press(QDialog& dialog, int tabs, Qt::Key key, QWidget** atKey = nullptr) {
  dialog.show();
  dialog.activateWindow();
  if (!QTest::qWaitForWindowActive(&dialog)) return false;
  for (int i = 0; i < tabs; ++i) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &dialog, Qt::Key_Tab);
  }
  QWidget* focus = QApplication::focusWidget();
  if (atKey != nullptr) *atKey = focus;
  QTest::keyClick(focus != nullptr ? focus : &dialog, key);
  return true;
}

}  // namespace

// A dialog loaded with values, whose Enter is to accept it.
template <typename Dialog, typename... Values>
Made Accepting(std::unique_ptr<Dialog> dialog, const Values&... values) {
  (dialog->Load(values), ...);
  Dialog* raw = dialog.get();
  return Made{std::move(dialog), [raw] { return raw->result() == QDialog::Accepted; }};
}

class DialogKeysTest : public QObject {
  Q_OBJECT

  testing_support::ScriptedPrompter prompter_;
  testing_support::RecordingStarter starter_;
  ListingMode mode_ = ListingMode::Titles;
  BackgroundJobs jobs_;
  TPreferences prefs_{};
  std::unique_ptr<TProject> project_ = NewProject();
  std::unique_ptr<TEntry> entry_ = NewEntryFromURL("https://example.com/");
  qvl::testing_support::ScratchDir dir_;
  std::string projectFile_;

  // One maker per dialog; each makes it afresh, loaded with valid values.
  std::vector<std::pair<const char*, std::function<Made()>>> Makers() {
    return {
        {"entry", [this] { return Accepting(std::make_unique<TFEntry>(prompter_), *entry_); }},
        {"local options", [this] { return Accepting(std::make_unique<TFLocal>(prompter_), *project_); }},
        {"preferences", [this] { return Accepting(std::make_unique<TFOption>(prompter_), prefs_); }},
        {"about", [] { return Accepting(std::make_unique<TAboutB1>()); }},
        {"quick view",
         [this] {
           auto d = std::make_unique<TFqvlbrow>(prompter_, starter_, mode_, jobs_);
           if (!d->LoadPages(*project_, projectFile_.c_str()) || !d->WaitLoaded()) qFatal("no pages");
           const std::size_t before = starter_.started.size();
           // Enter views the selected page and leaves the dialog open.
           return Made{std::move(d), [this, before] { return starter_.started.size() == before + 1; }};
         }},
    };
  }

 private Q_SLOTS:
  void initTestCase() {
    DefaultPreferences(&prefs_);
    std::strcpy(project_->BaseDir, dir_.Path().c_str());
    projectFile_ = dir_.Path() + "/site.QVL";
    const StorageLayout layout =
        MakeStorageLayout(project_->BaseDir, projectFile_.c_str(), project_->StorageMode, "");
    UrlDatabase db;
    const int i = db.Add("http://h/", "index.htm");
    db.Get(i).state = UrlState::Stored;
    db.Get(i).level = 1;
    QVERIFY(db.Save(CompanionFile(layout, CompanionKind::Database).c_str()));
    const std::string page = LocalPath(layout, "http://h/", "index.htm");
    QVERIFY(MakeDirectoryPath(page.substr(0, page.rfind('/'))));
    dir_.Write(page.substr(dir_.Path().size() + 1), "<html></html>");
  }

  void enterIsOkWhereverTheFocusIs() {
    for (const auto& [name, make] : Makers()) {
      // Count the focus stops once: Tab that many times and more comes
      // round the buttons back to the fields.
      int stops = 0;
      {
        Made probe = make();
        probe.dialog->show();
        for (QWidget* w = probe.dialog->nextInFocusChain(); w != probe.dialog.get();
             w = w->nextInFocusChain())
          if (w->focusPolicy() & Qt::TabFocus) ++stops;
      }
      for (int tabs = 0; tabs <= stops + 1; ++tabs) {
        Made made = make();
        QWidget* atKey = nullptr;
        QVERIFY2(Press(*made.dialog, tabs, Qt::Key_Return, &atKey), name);
        const QString where = QString("%1 after %2 tabs").arg(name).arg(tabs);
        if (qobject_cast<QPlainTextEdit*>(atKey) != nullptr) {
          // A multi-line field keeps Enter as a new line.
          QVERIFY2(made.dialog->isVisible() && !made.accepted(), qPrintable(where));
          continue;
        }
        QVERIFY2(made.accepted(), qPrintable(where));
      }
    }
    QVERIFY(prompter_.messages.isEmpty());
  }

  // Two header lines typed with Enter between them: the dialog stays open,
  // both lines are kept, and Ctrl+Enter then accepts with both.
  void enterInTheHeadersFieldStartsALine() {
    TFEntry dialog(prompter_);
    dialog.Load(*entry_);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* headers = dialog.findChild<QPlainTextEdit*>("EdHeaders");
    QVERIFY(headers != nullptr);
    headers->setFocus();
    QTest::keyClicks(headers, "X-One: 1");
    QTest::keyClick(headers, Qt::Key_Return);
    QTest::keyClicks(headers, "X-Two: 2");
    QTest::keyClick(headers, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(headers, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(headers, "X-Three: 3");
    QVERIFY(dialog.isVisible());
    QCOMPARE(headers->toPlainText(), QString("X-One: 1\nX-Two: 2\n\nX-Three: 3"));
    QTest::keyClick(headers, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    auto stored = NewEntry();
    dialog.Store(*stored);
    QCOMPARE(stored->Headers, (std::vector<std::string>{"X-One: 1", "X-Two: 2", "X-Three: 3"}));
    QVERIFY(prompter_.messages.isEmpty());
  }

  void escapeCancels() {
    for (const auto& [name, make] : Makers()) {
      for (int tabs : {0, 3}) {
        Made made = make();
        QVERIFY2(Press(*made.dialog, tabs, Qt::Key_Escape), name);
        QVERIFY2(!made.dialog->isVisible(), name);
        QVERIFY2(made.dialog->result() == QDialog::Rejected, name);
      }
    }
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::DialogKeysTest)
#include "dialog_keys_test.moc"
