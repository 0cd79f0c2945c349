// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session_end.h"

#include <signal.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <atomic>
#include <cstddef>

#include "platform/wake_signal.h"
#include "ui/main_window.h"

namespace qvl::ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Signal state is process-wide by nature: the handler can only find the
// watch's descriptor through it.
std::atomic<const WakeSignal*> g_wake{nullptr};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]]{};

void OnSignal(int) {
  if (const WakeSignal* wake = g_wake.load()) wake->Signal();
}

}  // namespace

SessionEndWatch::SessionEndWatch(TFMain& window)
    : QObject(&window), window_(window), wake_(std::make_unique<WakeSignal>()) {
  if (wake_->Fd() >= 0) {
    notifier_ = new QSocketNotifier(wake_->Fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatch::SignalArrived);
    g_wake.store(wake_.get());
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this, &SessionEndWatch::CommitData,
            Qt::DirectConnection);
  }
}

SessionEndWatch::~SessionEndWatch() {
  if (notifier_ == nullptr) return;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  g_wake.store(nullptr);
}

void SessionEndWatch::SignalArrived() {
  wake_->Clear();
  window_.EndSession();
}

void SessionEndWatch::CommitData(QSessionManager& manager) {
  // The session manager may let the user keep unsaved changes, or stay.
  if (manager.allowsInteraction()) {
    if (!window_.Document().SavePrompt()) {
      manager.cancel();
      return;
    }
    // Saved, or the user said No: nothing is left to keep.
    window_.Document().SetModified(false);
  }
  // Without a user to ask, the window's close saves the edits or keeps a
  // recovery copy.
  window_.EndSession();
}

}  // namespace qvl::ui
