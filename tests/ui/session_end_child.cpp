// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's window as session_end_test runs it in a child
// process: it reopens the last project of the preferences in its
// environment, starts Update Pages (or, given "edit", adds an entry it does
// not save) and lives until a signal ends it.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "project/entry.h"
#include "ui/main_dialogs.h"
#include "ui/main_window.h"
#include "ui/scripted_prompter.h"
#include "ui/session_end.h"

// argv[1]: the file that receives the process id once the crawl starts (or
// the edit is made); argv[2], when "edit": no crawl, an unsaved edit.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool edit = argc > 2 && std::string(argv[2]) == "edit";
  QApplication app(argc, argv);
  qvl::testing_support::ScriptedPrompter prompter;
  qvl::ui::TFMain window({prompter, qvl::ui::StandardDialogs()});
  new qvl::ui::SessionEndWatch(window);
  window.show();
  QTimer start;
  QObject::connect(&start, &QTimer::timeout, [&] {
    if (!window.StartupDone()) return;
    start.stop();
    // Where the test finds whom to signal.
    if (std::FILE* pid = std::fopen(argv[1], "w")) {
      std::fprintf(pid, "%ld\n", static_cast<long>(::getpid()));
      std::fclose(pid);
    }
    if (!edit) {
      window.UpdatePages1Click();
      return;
    }
    if (qvl::AddEntry(window.Document().Project(), qvl::NewEntryFromURL("http://127.0.0.1:9/typed/")) < 0) {
      QApplication::exit(4);
    }
    window.MarkModified();
  });
  start.start(20);
  const int status = QApplication::exec();
  // Nobody was there to answer: the window must not have asked or told.
  if (status == 0 && (!prompter.questions.isEmpty() || !prompter.messages.isEmpty())) return 3;
  return status;
}
