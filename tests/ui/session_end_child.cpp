// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's window as session_end_test runs it in a child
// process: it reopens the last project of the preferences in its
// environment, starts Update Pages and lives until a signal ends it.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "ui/main_dialogs.h"
#include "ui/scripted_prompter.h"
#include "ui/session_end.h"
#include "ui/tfmain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qvl::testing_support::ScriptedPrompter prompter;
  qvl::ui::TFMain window({prompter, qvl::ui::StandardDialogs()});
  new qvl::ui::SessionEndWatch(window);
  window.show();
  QTimer start;
  QObject::connect(&start, &QTimer::timeout, [&] {
    if (!window.StartupDone()) return;
    start.stop();
    std::puts("crawling");
    std::fflush(stdout);
    window.UpdatePages1Click();
  });
  start.start(20);
  const int status = QApplication::exec();
  // What the window was asked while nobody was there to answer.
  std::printf("questions %lld messages %lld\n", static_cast<long long>(prompter.questions.size()),
              static_cast<long long>(prompter.messages.size()));
  return status;
}
