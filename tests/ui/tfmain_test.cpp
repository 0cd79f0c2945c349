// The main window on the offscreen platform.
#include "ui/tfmain.h"

#include <QtTest>

#include "support/scoped_env.h"
#include "ui/scripted_prompter.h"

namespace qvl::ui {

class TFMainTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithTitle() {
    qvl::testing::ScratchDir home;
    qvl::testing::ScopedEnv env("QUORVALEN_HOME", home.Path());
    testing::ScriptedPrompter prompter;
    TFMain window(prompter, MainDialogs{});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.windowTitle().startsWith("Vix Quorvalen"));
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::TFMainTest)
#include "tfmain_test.moc"
