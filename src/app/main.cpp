// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: one main window and the event loop.
#include <QApplication>

#include "platform/date_stamp.h"
#include "ui/app_icon.h"
#include "ui/app_title.h"
#include "ui/main_dialogs.h"
#include "ui/prompter.h"
#include "ui/session_end.h"
#include "ui/tfmain.h"

int main(int argc, char** argv) {
  qvl::PinLocalTimeZone();
  QApplication app(argc, argv);
  QApplication::setApplicationName(qvl::ui::kAppTitle);
  QApplication::setApplicationVersion(QVL_VERSION);
  QApplication::setWindowIcon(qvl::ui::AppIcon());
  QGuiApplication::setDesktopFileName("quorvalen");
  qvl::ui::BoxPrompter prompter;
  qvl::ui::TFMain window({prompter, qvl::ui::StandardDialogs()});
  // Owned by the window: SIGTERM, SIGHUP and the session's end close it.
  new qvl::ui::SessionEndWatch(window);
  window.show();
  return QApplication::exec();
}
