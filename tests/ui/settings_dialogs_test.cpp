// SPDX-License-Identifier: GPL-3.0-or-later
// The local options and preferences dialogs on the offscreen platform.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <cstring>
#include <string>

#include "project/preferences.h"
#include "support/scoped_env.h"
#include "support/test_certificates.h"
#include "ui/field_checks.h"
#include "ui/local_options_dialog.h"
#include "ui/preferences_dialog.h"
#include "ui/scripted_prompter.h"

namespace qvl::ui {

class SettingsDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void localOptionsArrowsThenCancelKeepTheDays() {
    auto project = NewProject();
    project->DaysUpdate = 10;
    testing_support::ScriptedPrompter prompter;
    TFLocal dialog(prompter);
    QTimer::singleShot(0, &dialog, [&dialog] {
      auto* days = dialog.findChild<QSpinBox*>("UpDownDays");
      days->stepUp();
      days->stepUp();
      dialog.reject();
    });
    QVERIFY(!dialog.EditLocalOptions(*project, "Local Options", 1206));
    QCOMPARE(project->DaysUpdate, std::int16_t{10});
  }

  void localOptionsRoundTrip() {
    for (int mode = 0; mode < 3; ++mode) {
      auto project = NewProject();
      std::strcpy(project->BaseDir, "/tmp/copies");
      std::strcpy(project->Description, "Mine");
      project->StorageMode = static_cast<TStorageMode>(mode);
      project->RemoveUnused = mode == 1;
      project->ExtractEmail = mode == 2;
      project->DaysUpdate = static_cast<std::int16_t>(mode * 40);
      testing_support::ScriptedPrompter prompter;
      TFLocal dialog(prompter);
      dialog.Load(*project);
      QVERIFY(dialog.findChild<QRadioButton*>(QString("RGMode%1").arg(mode))->isChecked());
      QVERIFY(dialog.findChild<QRadioButton*>("RGMode2")->text().contains("/tmp/copies/"));
      auto stored = NewProject();
      dialog.Store(*stored);
      QCOMPARE(stored->StorageMode, project->StorageMode);
      QCOMPARE(stored->RemoveUnused, project->RemoveUnused);
      QCOMPARE(stored->ExtractEmail, project->ExtractEmail);
      QCOMPARE(stored->DaysUpdate, project->DaysUpdate);
      QCOMPARE(QByteArray(stored->BaseDir), QByteArray(project->BaseDir));
      QCOMPARE(QByteArray(stored->Description), QByteArray(project->Description));
    }
  }

  void cookieOptionsRoundTripAndAMissingFileIsRefused() {
    testing_support::ScratchDir dir;
    const QString jar = QString::fromStdString(dir.Path() + "/cookies.txt");
    {
      QFile file(jar);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("# Netscape HTTP Cookie File\n");
    }
    auto project = NewProject();
    project->KeepCookies = 1;
    std::strcpy(project->CookieFile, jar.toUtf8().constData());
    testing_support::ScriptedPrompter prompter;
    TFLocal dialog(prompter);
    dialog.Load(*project);
    QVERIFY(dialog.findChild<QCheckBox*>("CBKeepCookies")->isChecked());
    QCOMPARE(dialog.findChild<QLineEdit*>("EdCookieFile")->text(), jar);
    auto stored = NewProject();
    dialog.Store(*stored);
    QCOMPARE(stored->KeepCookies, std::uint8_t{1});
    QCOMPARE(QString(stored->CookieFile), jar);
    dialog.findChild<QLineEdit*>("EdCookieFile")->setText(jar + ".missing");
    dialog.findChild<QPushButton*>("Button4")->click();
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(prompter.messages.size(), 1);
  }

  void agentAndPaceRoundTrip() {
    TPreferences prefs;
    DefaultPreferences(&prefs);
    testing_support::ScriptedPrompter prompter;
    TFOption dialog(prompter);
    dialog.Load(prefs);
    auto* agent = dialog.findChild<QComboBox*>("CBAgent");
    QCOMPARE(agent->currentText(), QString(DefaultUserAgent()));
    QVERIFY2(agent->findText("Mozilla/3.0b4Gold (WinNT; I)") >= 0, "the old name is one of the choices");
    TPreferences stored = prefs;
    dialog.Store(stored);
    QCOMPARE(stored.UserAgent[0], '\0');  // the program's own name follows its version
    agent->setCurrentText("Mozilla/3.0b4Gold (WinNT; I)");
    dialog.findChild<QSpinBox*>("EdDelay")->setValue(200);
    dialog.findChild<QSpinBox*>("EdBandwidth")->setValue(64);
    dialog.Store(stored);
    QCOMPARE(QByteArray(stored.UserAgent), QByteArray("Mozilla/3.0b4Gold (WinNT; I)"));
    QCOMPARE(stored.DelayMs, 200u);
    QCOMPARE(stored.BandwidthKBs, 64u);
    {
      testing_support::ScopedEnv env("http_proxy", "http://127.0.0.1:3128");
      dialog.findChild<QCheckBox*>("CBProxy")->setChecked(false);
      dialog.CBProxyClick();
      QVERIFY(dialog.findChild<QLabel*>("LBEnvProxy")->text().contains("http_proxy=http://127.0.0.1:3128"));
    }
  }

  void preferencesOkWithoutChangesRewritesTheSameValues() {
    TPreferences prefs;
    DefaultPreferences(&prefs);
    std::strcpy(prefs.HttpUser, "me");
    std::strcpy(prefs.HttpPass, "s3cret");
    std::strcpy(prefs.ProxyAddress, "proxy.lan");
    // 40000 is above 32767, the most a signed 16-bit field holds, so the field contains 40000 -
    // 65536 = -25536. ProxyPortNumber has to turn that back into 40000.
    prefs.ProxyPort = static_cast<std::int16_t>(static_cast<std::uint16_t>(40000));
    const TPreferences before = prefs;
    testing_support::ScriptedPrompter prompter;
    TFOption dialog(prompter);
    QTimer::singleShot(0, &dialog, [&dialog] {
      // A password is shown masked, never in the clear.
      QCOMPARE(dialog.findChild<QLineEdit*>("EdPass")->echoMode(), QLineEdit::Password);
      QCOMPARE(dialog.findChild<QTabWidget*>()->currentIndex(), 0);
      dialog.Button4Click();
    });
    QVERIFY(dialog.EditPreferences(prefs, 1300));
    // Compares raw bytes, not fields. A Store that changed even the bytes behind a string's
    // terminator would fail here.
    QCOMPARE(std::memcmp(&prefs, &before, sizeof prefs), 0);
    QCOMPARE(ProxyPortNumber(prefs), 40000);
    QVERIFY(prompter.messages.isEmpty());
  }

  void hostAndFileLimitsRoundTrip() {
    TPreferences prefs;
    DefaultPreferences(&prefs);
    prefs.MaxPerHost = 3;
    prefs.MaxFileMb = 50;
    testing_support::ScriptedPrompter prompter;
    TFOption dialog(prompter);
    dialog.Load(prefs);
    TPreferences stored;
    DefaultPreferences(&stored);
    dialog.Store(stored);
    QCOMPARE(stored.MaxPerHost, std::int16_t{3});
    QCOMPARE(stored.MaxFileMb, std::uint32_t{50});
    // A file written before the per-host limit existed shows the limit in
    // force rather than a number the box cannot hold.
    prefs.MaxPerHost = 0;
    dialog.Load(prefs);
    QCOMPARE(dialog.findChild<QSpinBox*>("UpDownPerHost")->value(), kDefaultMaxPerHost);
  }

  void proxyEditsGreyedButKept() {
    TPreferences prefs;
    DefaultPreferences(&prefs);
    prefs.UseProxy = 1;
    std::strcpy(prefs.ProxyAddress, "proxy.lan");
    prefs.ProxyPort = 8080;
    testing_support::ScriptedPrompter prompter;
    TFOption dialog(prompter);
    dialog.Load(prefs);
    auto* useProxy = dialog.findChild<QCheckBox*>("CBProxy");
    useProxy->setChecked(false);
    // setChecked does not emit clicked, so the click handler is called by hand to grey the edits.
    dialog.CBProxyClick();
    QVERIFY(!dialog.findChild<QLineEdit*>("EdProxyAdd")->isEnabled());
    QVERIFY(!dialog.findChild<QSpinBox*>("EdProxyPort")->isEnabled());
    dialog.Store(prefs);
    QCOMPARE(prefs.UseProxy, std::uint8_t{0});
    // Greyed edits must still be stored: switching the proxy off clears only the flag, and the
    // address and port are there when it is switched on again.
    QCOMPARE(QByteArray(prefs.ProxyAddress), QByteArray("proxy.lan"));
    QCOMPARE(ProxyPortNumber(prefs), 8080);
  }

  void numbersOutsideTheirRangesAreRefusedNamingTheField() {
    struct Case {
      const char* field;
      std::function<void(TFOption&)> set;
      QString named;
    };
    const QList<Case> cases = {
        {"UpDownTimeOut", [](TFOption& d) { d.findChild<QSpinBox*>("UpDownTimeOut")->setValue(7); },
         "Timeout"},
        {"EdProxyPort",
         [](TFOption& d) {
           d.findChild<QCheckBox*>("CBProxy")->setChecked(true);
           d.findChild<QLineEdit*>("EdProxyAdd")->setText("proxy.lan");
           d.findChild<QSpinBox*>("EdProxyPort")->setValue(0);
         },
         "Proxy Port"},
    };
    for (const Case& c : cases) {
      TPreferences prefs;
      DefaultPreferences(&prefs);
      testing_support::ScriptedPrompter prompter;
      TFOption dialog(prompter);
      dialog.Load(prefs);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      c.set(dialog);
      dialog.CBProxyClick();
      dialog.Button4Click();
      QVERIFY2(dialog.result() != QDialog::Accepted, c.field);
      QCOMPARE(prompter.messages.size(), 1);
      QVERIFY2(prompter.messages.first().contains(c.named), qPrintable(prompter.messages.first()));
      QVERIFY2(dialog.focusWidget() == dialog.findChild<QWidget*>(c.field), c.field);
    }
    // A number typed outside its field's range, or none, is kept as typed
    // and refused when Enter is pressed in it, naming the field.
    for (const auto& [name, typed, label] :
         {std::tuple{"UpDownCnx", "150", "Max Concurrent Connections"},
          std::tuple{"EdMinDisk", "-5", "Minimum Disk Space"}, std::tuple{"UpDownMaxRe", "", "Max Retries"},
          std::tuple{"EdMaxFileMb", "0", "Largest File"}}) {
      TPreferences prefs;
      DefaultPreferences(&prefs);
      testing_support::ScriptedPrompter prompter;
      TFOption dialog(prompter);
      dialog.Load(prefs);
      dialog.show();
      dialog.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      auto* box = dialog.findChild<RangeBox*>(name);
      dialog.findChild<QTabWidget*>()->setCurrentIndex(name[0] == 'E' ? 0 : 1);
      box->setFocus();
      box->selectAll();
      QTest::keyClick(box, Qt::Key_Delete);
      QTest::keyClicks(box, typed);
      QTest::keyClick(box, Qt::Key_Return);
      QVERIFY2(dialog.result() != QDialog::Accepted, name);
      QCOMPARE(prompter.messages.size(), 1);
      QVERIFY2(prompter.messages.first().contains(label), qPrintable(prompter.messages.first()));
      QCOMPARE(box->text(), QString(typed));
      QVERIFY(dialog.focusWidget() == box || box->isAncestorOf(dialog.focusWidget()));
      // The arrows stay inside the range.
      box->setValue(box->High());
      box->stepUp();
      QCOMPARE(box->value(), box->High());
    }
  }

  // The CA file is checked on OK, so a wrong file is named here and not
  // found out as failed https addresses later.
  void caFileIsCheckedAndTheInsecureChoiceKept() {
    qvl::testing_support::ScratchDir dir;
    qvl::testing_support::TestCertificates certs;
    std::string error;
    QVERIFY2(qvl::testing_support::MakeTestCertificates(dir.Path(), &certs, &error), error.c_str());
    // A file that exists but holds no certificate, so the refusal must depend on its content and
    // not on a missing path.
    const std::string notPem = dir.Write("notes.txt", "no certificate here\n");
    TPreferences prefs;
    DefaultPreferences(&prefs);
    testing_support::ScriptedPrompter prompter;
    prompter.QueueFile(QString::fromStdString(notPem));
    TFOption dialog(prompter);
    dialog.Load(prefs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.BCaFileClick();
    // Ticked before the refused OK and not touched again. The CA file is still checked with this
    // box on, and the 1 stored at the end shows that the choice survived the refusal.
    dialog.findChild<QCheckBox*>("CBInsecure")->setChecked(true);
    dialog.Button4Click();
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY2(prompter.messages.first().contains("Trusted CA file"), qPrintable(prompter.messages.first()));
    QVERIFY(dialog.focusWidget() == dialog.findChild<QWidget*>("EdCaFile"));

    // Typed relative to where the program runs; kept absolute.
    const QString before = QDir::currentPath();
    const QFileInfo ca(QString::fromStdString(certs.ca));
    // The current directory belongs to the whole process. It stays changed until Store has run,
    // because the bare file name typed below resolves against it, and is then put back for the
    // tests that follow.
    QVERIFY(QDir::setCurrent(ca.absolutePath()));
    dialog.findChild<QLineEdit*>("EdCaFile")->setText(ca.fileName());
    dialog.Button4Click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.Store(prefs);
    QVERIFY(QDir::setCurrent(before));
    // Canonical paths are compared because the same file may be reached through a symbolic link,
    // which would make plain paths differ.
    QCOMPARE(QFileInfo(QString::fromUtf8(prefs.CaFile)).canonicalFilePath(), ca.canonicalFilePath());
    QVERIFY(QFileInfo(QString::fromUtf8(prefs.CaFile)).isAbsolute());
    QCOMPARE(prefs.AcceptUnverified, std::uint8_t{1});
  }

  void browseTakesTheChosenProgram() {
    TPreferences prefs;
    DefaultPreferences(&prefs);
    testing_support::ScriptedPrompter prompter;
    prompter.QueueFile("/usr/bin/firefox");
    TFOption dialog(prompter);
    dialog.Load(prefs);
    dialog.BGetBrowserClick();
    dialog.Store(prefs);
    QCOMPARE(QByteArray(prefs.WebBrowser), QByteArray("/usr/bin/firefox"));
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::SettingsDialogsTest)
#include "settings_dialogs_test.moc"
