// SPDX-License-Identifier: GPL-3.0-or-later
// Help topics, the help window, F1 in dialogs, and the about box.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QtTest>

#include "platform/paths.h"
#include "ui/about_box.h"
#include "ui/help_context.h"
#include "ui/help_viewer.h"
#include "ui/main_fixture.h"

namespace qvl::ui {

using testing_support::MainFixture;

namespace {

// The topic pages are looked for beside the help file, so its directory is the base for every page
// and link checked below.
QString HelpDirectory() { return QFileInfo(QString::fromStdString(HelpFilePath())).absolutePath(); }

// The name comes without any anchor, so a source ending in local.htm#x gives local.htm. It is
// empty while no help window exists.
QString ShownFile(const HelpViewer& help) {
  return help.Window() ? help.Window()->Browser()->source().fileName() : QString();
}

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Both entry contexts share one page, and 0, which stands for no particular context, leads to
  // the contents.
  void everyContextOpensATopicThatExists_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("file");
    QTest::newRow("menus") << kHelpMenus << "main.htm";
    QTest::newRow("add entry") << kHelpAddEntry << "entry.htm";
    QTest::newRow("edit entry") << kHelpEditEntry << "entry.htm";
    QTest::newRow("local options") << kHelpLocalOptions << "local.htm";
    QTest::newRow("preferences") << kHelpPreferences << "prefs.htm";
    QTest::newRow("about") << kHelpAbout << "about.htm";
    QTest::newRow("contents") << 0 << "qvl.htm";
  }
  void everyContextOpensATopicThatExists() {
    QFETCH(int, context);
    QFETCH(QString, file);
    // A topic is a file name, optionally followed by # and an anchor. The part before the # must
    // match the row; the rest, if there is any, must be a named anchor in that page.
    const QString topic = HelpTopicFor(context);
    QCOMPARE(topic.section('#', 0, 0), file);
    QFile page(HelpDirectory() + "/" + file);
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString text = QString::fromUtf8(page.readAll());
    const QString anchor = topic.section('#', 1);
    if (!anchor.isEmpty()) QVERIFY(text.contains(QString("name=\"%1\"").arg(anchor)));
    // Every link between topics leads to a topic that is there.
    static const QRegularExpression link("href=\"([^\"#:]+)[^\"]*\"");
    // The capture ends at the first # or colon, so a link to local.htm#x is checked as local.htm.
    // A link within the page, starting with #, does not match and is skipped. A scheme such as
    // http would itself be looked up as a file, so topics can link only to pages beside them.
    for (auto it = link.globalMatch(text); it.hasNext();) {
      const QString target = it.next().captured(1);
      QVERIFY2(QFileInfo(HelpDirectory() + "/" + target).isFile(), qPrintable(file + " -> " + target));
    }
  }

  void helpCommandsShowContentsAndHelpOnHelp() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    window->Index1->trigger();
    QVERIFY(window->Help().Window() && window->Help().Window()->isVisible());
    QCOMPARE(ShownFile(window->Help()), QString("qvl.htm"));
    QVERIFY(window->Help().Window()->Browser()->toPlainText().contains("Contents"));
    window->HelponHelp1->trigger();
    QCOMPARE(ShownFile(window->Help()), QString(kHelpOnHelpTopic));
  }

  void f1InADialogOpensItsContextInAWindowTheDialogDoesNotBlock() {
    MainFixture fixture;
    fixture.WritePreferences();
    auto window = fixture.Start();
    QVERIFY(window);
    QDialog dialog(window.get());
    // The context is set on the dialog itself, which is where F1 has to find it.
    SetHelpContext(&dialog, kHelpLocalOptions);
    dialog.setModal(true);
    dialog.show();
    // The key press waits until the dialog is the active window, as it would be for a user.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    QCOMPARE(ShownFile(window->Help()), QString("local.htm"));
    // Owned by the dialog, so the dialog's modality does not block it.
    QCOMPARE(window->Help().Window()->parentWidget(), &dialog);
    dialog.close();
  }

  void theAboutBoxNamesTheProgramAndItsVersion() {
    TAboutB1 box;
    QCOMPARE(box.windowTitle(), QString(kAboutTitle));
    QVERIFY(box.Id1()->text().contains("Vix Quorvalen"));
    QVERIFY(box.Id1()->text().contains(QVL_VERSION));
    QVERIFY(box.Id1()->text().contains("GPL-3.0-or-later"));
    QCOMPARE(HelpContextOf(&box), kHelpAbout);
  }

  // At a large font the wrapped texts get the lines they need: no label is
  // squeezed below its text's height, so none runs into the next.
  void theAboutBoxGrowsWithTheFont() {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSize(14);
    QApplication::setFont(large);
    {
      TAboutB1 box;
      box.show();
      QVERIFY(QTest::qWaitForWindowExposed(&box));
      for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
      }
    }
    QApplication::setFont(before);
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::HelpTest)
#include "help_test.moc"
