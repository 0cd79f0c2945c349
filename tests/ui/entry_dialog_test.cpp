// SPDX-License-Identifier: GPL-3.0-or-later
// The entry dialog on the offscreen platform, driven through its controls.
#include "ui/entry_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <cstring>

#include "project/quick_filter.h"
#include "render/page_renderer.h"
#include "ui/scripted_prompter.h"

namespace qvl::ui {

class TFEntryTest : public QObject {
  Q_OBJECT

  template <typename T>
  static T* Control(TFEntry& dialog, const char* name) {
    T* control = dialog.findChild<T*>(name);
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }

 private Q_SLOTS:
  void acceptsOnlyWebAddresses() {
    struct Case {
      const char* address;
      bool accepted;
    };
    const Case cases[] = {{"http://www.example.com/", true},
                          {"www.example.com", true},
                          {"HTTP://Example.com/a.htm", true},
                          {"https://example.com:8443/", true},
                          {"http://[::1]:8080/", true},
                          {"http://127.0.0.1/a?b", true},
                          {"ftp://example.com/", false},
                          {"http://", false},
                          {"example.com", false},
                          {"http://:80/", false},
                          {"http://a:99999/", false},
                          {"http://a:0/", false},
                          {"http://a b/", false},
                          {"http://a:/", false},
                          {"http://me:pw@a/", false}};
    for (const Case& c : cases) {
      testing_support::ScriptedPrompter prompter;
      TFEntry dialog(prompter);
      dialog.Load(*NewEntry());
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      auto* url = Control<QLineEdit>(dialog, "EdURL");
      url->setText(c.address);
      Control<QLineEdit>(dialog, "EdDec")->setFocus();
      dialog.BOKClick();
      QCOMPARE(dialog.result() == QDialog::Accepted, c.accepted);
      QCOMPARE(prompter.messages.size(), c.accepted ? 0 : 1);
      if (!c.accepted) {
        QVERIFY2(url->hasFocus(), c.address);
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompter.icons.first(), MessageIcon::Exclamation);
      }
    }
  }

  void presetsFillAndLockTheFilterControls() {
    for (int item = 1; item < 7; ++item) {
      testing_support::ScriptedPrompter prompter;
      TFEntry dialog(prompter);
      auto custom = NewEntry();
      std::strcpy(custom->URL, "http://h/");
      std::strcpy(custom->Include, "*.htm");
      std::strcpy(custom->Exclude, "*/old/*");
      std::strcpy(custom->User, "me");
      custom->External = 1;
      dialog.Load(*custom);
      auto* quick = Control<QComboBox>(dialog, "CBQuick");
      quick->setCurrentIndex(item);
      dialog.CBQuickChange(item);
      QVERIFY(!Control<QSpinBox>(dialog, "UpDownLevels")->isEnabled());
      QVERIFY(!Control<QLineEdit>(dialog, "EdInclude")->isEnabled());
      QVERIFY(Control<QLineEdit>(dialog, "EdURL")->isEnabled());
      TEntry stored = *custom;
      dialog.Store(stored);
      TEntry expected = *custom;
      ApplyQuickFilter(expected, static_cast<TQuickFilter>(item));
      QCOMPARE(stored.MaxLevels, expected.MaxLevels);
      QCOMPARE(stored.SameDir, expected.SameDir);
      QCOMPARE(stored.External, expected.External);
      QCOMPARE(stored.Images, expected.Images);
      QCOMPARE(stored.Other, expected.Other);
      QCOMPARE(QByteArray(stored.Include), QByteArray(expected.Include));
      QCOMPARE(QByteArray(stored.User), QByteArray("me"));
      QCOMPARE(stored.QuickFilter, static_cast<TQuickFilter>(item));
      // Customize keeps the preset's values, now editable.
      quick->setCurrentIndex(0);
      dialog.CBQuickChange(0);
      QVERIFY(Control<QSpinBox>(dialog, "UpDownLevels")->isEnabled());
      QCOMPARE(Control<QSpinBox>(dialog, "UpDownLevels")->value(), static_cast<int>(expected.MaxLevels));
    }
  }

  void aPresetEntryOpensLockedWithItsValues() {
    testing_support::ScriptedPrompter prompter;
    TFEntry dialog(prompter);
    auto entry = NewEntry();
    ApplyQuickFilter(*entry, TQuickFilter::qfDirAll);
    dialog.Load(*entry);
    QCOMPARE(Control<QComboBox>(dialog, "CBQuick")->currentIndex(), static_cast<int>(TQuickFilter::qfDirAll));
    QVERIFY(!Control<QCheckBox>(dialog, "ChSameDir")->isEnabled());
    QVERIFY(Control<QCheckBox>(dialog, "ChSameDir")->isChecked());
  }

  // Typed values are refused as typed, never cut or rewritten.
  void levelsAndLongTextsAreRefusedAsTyped() {
    struct Case {
      const char* field;
      QString typed;
      const char* named;
    };
    const Case cases[] = {{"UpDownLevels", "150", "Levels"},
                          {"UpDownLevels", "0", "Levels"},
                          {"UpDownLevels", "", "Levels"},
                          {"EdDec", QString(255, 'd'), "Description"},
                          {"EdURL", "http://h/" + QString(250, 'p'), "URL"}};
    for (const Case& c : cases) {
      testing_support::ScriptedPrompter prompter;
      TFEntry dialog(prompter);
      auto entry = NewEntry();
      std::strcpy(entry->URL, "http://h/");
      dialog.Load(*entry);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QWidget* field = Control<QWidget>(dialog, c.field);
      field->setFocus();
      if (auto* box = qobject_cast<QAbstractSpinBox*>(field)) box->selectAll();
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
      QTest::keyClick(field, Qt::Key_Delete);
      QTest::keyClicks(field, c.typed);
      Control<QLineEdit>(dialog, "EdUser")->setFocus();  // leaving the field keeps the text
      dialog.BOKClick();
      QVERIFY2(dialog.result() != QDialog::Accepted, c.field);
      QCOMPARE(prompter.messages.size(), 1);
      QVERIFY2(prompter.messages.first().startsWith(c.named), qPrintable(prompter.messages.first()));
      const QString shown = qobject_cast<QAbstractSpinBox*>(field)
                                ? qobject_cast<QAbstractSpinBox*>(field)->text()
                                : qobject_cast<QLineEdit*>(field)->text();
      QCOMPARE(shown, c.typed);
    }
  }

  // The rules sit in tabs: the dialog fits a 1080-line screen at twice the
  // size (with room for a title bar and a panel), and a refusal brings up
  // the tab of the field it names.
  void fitsTheScreenAndARefusalShowsItsTab() {
    testing_support::ScriptedPrompter prompter;
    TFEntry dialog(prompter);
    auto entry = NewEntryFromURL("http://h/");
    dialog.Load(*entry);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY2(dialog.sizeHint().height() <= 1080 / 2 - 50,
             qPrintable(QString::number(dialog.sizeHint().height())));
    auto* tabs = Control<QTabWidget>(dialog, "EntryTabs");
    QCOMPARE(tabs->currentIndex(), 0);
    auto* headers = Control<QPlainTextEdit>(dialog, "EdHeaders");
    headers->setPlainText("no colon here");
    dialog.BOKClick();
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(tabs->currentWidget()->isAncestorOf(headers));
    QVERIFY(headers->hasFocus());
  }

  // robots.txt, the pace and the header lines go in and out with the entry;
  // a header line that would add request lines of its own is refused.
  void siteOptionsRoundTripAndBadHeadersAreRefused() {
    auto work = NewEntry();
    std::strcpy(work->URL, "http://h/");
    work->IgnoreRobots = 1;
    work->DelayMs = 750;
    work->Headers = {"X-Token: abc", "Accept-Language: de"};
    {
      testing_support::ScriptedPrompter prompter;
      TFEntry dialog(prompter);
      dialog.Load(*work);
      QVERIFY(Control<QCheckBox>(dialog, "ChIgnoreRobots")->isChecked());
      QCOMPARE(Control<QSpinBox>(dialog, "EdDelay")->value(), 750);
      auto* headers = Control<QPlainTextEdit>(dialog, "EdHeaders");
      QCOMPARE(headers->toPlainText(), QString("X-Token: abc\nAccept-Language: de"));
      headers->setPlainText("X-Token: abc\n\n  X-Other: 2  ");
      auto stored = NewEntry();
      dialog.Store(*stored);
      QCOMPARE(stored->IgnoreRobots, std::uint8_t{1});
      QCOMPARE(stored->DelayMs, 750u);
      QCOMPARE(stored->Headers, (std::vector<std::string>{"X-Token: abc", "X-Other: 2"}));
    }
    const char* refused[] = {"X-Evil: a\rHost: b", "no colon here", "Host: other"};
    for (const char* line : refused) {
      testing_support::ScriptedPrompter prompter;
      TFEntry dialog(prompter);
      dialog.Load(*work);
      Control<QPlainTextEdit>(dialog, "EdHeaders")->setPlainText(line);
      dialog.BOKClick();
      QVERIFY2(dialog.result() != QDialog::Accepted, line);
      QCOMPARE(prompter.messages.size(), 1);
      QVERIFY2(prompter.messages.first().contains("is refused"), qPrintable(prompter.messages.first()));
    }
  }

  void cancelLeavesTheWorkEntryAsItWas() {
    testing_support::ScriptedPrompter prompter;
    TFEntry dialog(prompter);
    auto work = NewEntry();
    std::strcpy(work->URL, "http://h/");
    work->MaxLevels = 3;
    const TEntry before = *work;
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.findChild<QLineEdit*>("EdURL")->setText("http://other/");
      dialog.findChild<QSpinBox*>("UpDownLevels")->stepUp();
      dialog.reject();
    });
    QVERIFY(!dialog.EditEntry(*work, "Edit Entry", 1202));
    QCOMPARE(QByteArray(work->URL), QByteArray(before.URL));
    QCOMPARE(work->MaxLevels, before.MaxLevels);
  }

  // As a user adds one: the dialog opens, the address is typed at once, Enter.
  void whatIsTypedFirstIsTheAddress() {
    testing_support::ScriptedPrompter prompter;
    TFEntry dialog(prompter);
    auto work = NewEntry();
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.activateWindow();
      if (!QTest::qWaitForWindowActive(&dialog)) return dialog.reject();
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClicks(focus, "http://127.0.0.1:8/");
      QTest::keyClick(focus, Qt::Key_Return);
      // Still open (the typing went elsewhere): fail rather than wait.
      if (dialog.isVisible()) dialog.reject();
    });
    QVERIFY(dialog.EditEntry(*work, "Add Entry", 1201));
    QCOMPARE(QByteArray(work->URL), QByteArray("http://127.0.0.1:8/"));
    QVERIFY(prompter.messages.isEmpty());
  }

  void okStoresEveryField() {
    testing_support::ScriptedPrompter prompter;
    TFEntry dialog(prompter);
    auto work = NewEntry();
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.findChild<QLineEdit*>("EdURL")->setText("www.example.com/docs/");
      dialog.findChild<QLineEdit*>("EdDec")->setText("Docs \xC3\xA9");
      dialog.findChild<QLineEdit*>("EdPass")->setText("s3cret");
      dialog.findChild<QCheckBox*>("CBVideo")->setChecked(true);
      dialog.findChild<QSpinBox*>("UpDownLevels")->setValue(42);
      dialog.BOKClick();
    });
    QVERIFY(dialog.EditEntry(*work, "Add Entry", 1201));
    QCOMPARE(QByteArray(work->URL), QByteArray("www.example.com/docs/"));
    QCOMPARE(QByteArray(work->Description), QByteArray("Docs \xC3\xA9"));
    QCOMPARE(QByteArray(work->Pass), QByteArray("s3cret"));
    QCOMPARE(dialog.findChild<QLineEdit*>("EdPass")->echoMode(), QLineEdit::Password);
    QCOMPARE(work->Video, std::uint8_t{1});
    QCOMPARE(work->MaxLevels, std::uint8_t{42});
  }

  // "Store the page as shown" follows "Run the pages' scripts"; a preset
  // leaves both alone, and the spare bits of their byte are carried.
  void renderingOptionsRoundTrip() {
    if (FindChromium().empty()) QSKIP("chromium is not installed (Debian package chromium)");
    testing_support::ScriptedPrompter prompter;
    TFEntry dialog(prompter);
    auto work = NewEntry();
    std::strcpy(work->URL, "http://h/");
    work->Spare6 = 0x80;
    QTimer::singleShot(0, &dialog, [&dialog] {
      auto* render = dialog.findChild<QCheckBox*>("ChRender");
      auto* shown = dialog.findChild<QCheckBox*>("ChStoreShown");
      QVERIFY(!render->isChecked() && !shown->isEnabled());
      render->setChecked(true);
      QVERIFY(shown->isEnabled());
      shown->setChecked(true);
      dialog.findChild<QComboBox*>("CBQuick")->setCurrentIndex(6);
      dialog.CBQuickChange(6);
      QVERIFY(render->isEnabled() && render->isChecked());
      dialog.BOKClick();
    });
    QVERIFY(dialog.EditEntry(*work, "Edit Entry", 1202));
    QVERIFY(RunsScripts(*work));
    QVERIFY(StoresPageShown(*work));
    QCOMPARE(work->Spare6 & 0x80, 0x80);
    QCOMPARE(dialog.findChild<QLabel*>("LBRender")->isVisible(), false);
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::TFEntryTest)
#include "entry_dialog_test.moc"
