// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM, SIGHUP and SIGINT (log-out, shut-down, a closed terminal) and
// the desktop session's end reach the main window as one call, on its own
// thread, so that a running crawl ends as Cancel does and the program then
// exits the way Exit does, preferences written and unsaved edits saved or
// kept for the next start (session_save.h).
#include <QObject>
#include <memory>

class QSessionManager;
class QSocketNotifier;

namespace qvl {
class WakeSignal;
}

namespace qvl::ui {

class TFMain;

class SessionEndWatch : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers for window's run; one watch at a time.
  explicit SessionEndWatch(TFMain& window);
  ~SessionEndWatch() override;  // restores the previous handlers

 private:
  void SignalArrived();
  void CommitData(QSessionManager& manager);

  TFMain& window_;
  std::unique_ptr<WakeSignal> wake_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qvl::ui
