// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: one main window and the event loop.
#include <QApplication>
#include <cstdio>

#include "platform/date_stamp.h"
#include "ui/app_icon.h"
#include "ui/app_title.h"
#include "ui/main_dialogs.h"
#include "ui/main_window.h"
#include "ui/prompter.h"
#include "ui/session_end.h"
#include "ui/start_arguments.h"

int main(int argc, char** argv) {
  qvl::PinLocalTimeZone();
  // Before Qt starts, so that they work without a display.
  if (const auto status = qvl::ui::AnswerInformationalOption(argc, argv, stdout)) return *status;
  QApplication app(argc, argv);
  const qvl::ui::StartArguments start = qvl::ui::ParseStartArguments(argc, argv);
  if (!start.error.empty()) {
    std::fprintf(stderr, "quorvalen: %s\n", start.error.c_str());
    return 2;
  }
  QApplication::setApplicationName(qvl::ui::kAppTitle);
  QApplication::setApplicationVersion(QVL_VERSION);
  QApplication::setWindowIcon(qvl::ui::AppIcon());
  QGuiApplication::setDesktopFileName("quorvalen");
  qvl::ui::BoxPrompter prompter;
  qvl::ui::TFMain window({prompter, qvl::ui::StandardDialogs()});
  // Owned by the window: SIGTERM, SIGHUP and the session's end close it.
  new qvl::ui::SessionEndWatch(window);
  if (!start.project.empty()) window.OpenAtStart(start.project);
  window.show();
  return QApplication::exec();
}
