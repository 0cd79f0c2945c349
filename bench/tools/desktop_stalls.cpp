// SPDX-License-Identifier: GPL-3.0-or-later
// desktop_stalls [--slow] [--quick-view] [--update] [--clipboard N] PROJECT: the
// desktop program's main window with its real dialogs, driven through one
// command on a large project, while a 10 ms timer measures how long the
// window's thread went without running it. Every gap above 30 ms is printed
// with what was going on, then the longest one of each step. The real
// message boxes are shown and answered Yes (or OK) half a second after they
// open, so a run under a display can also be watched and clicked.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListView>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ui/download_dialog.h"
#include "ui/main_dialogs.h"
#include "ui/main_window.h"
#include "ui/prompter.h"
#include "ui/quick_view.h"

namespace {

constexpr int kTickMs = 10;
constexpr qint64 kReportedGapMs = 30;

class Watchdog {
 public:
  Watchdog() {
    clock_.start();
    last_ = 0;
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(kTickMs);
  }
  void Step(const std::string& name) {
    std::printf("%8.3f s  step: %s\n", Seconds(), name.c_str());
    std::fflush(stdout);
    step_ = name;
    order_.push_back(name);
  }
  void Report() const {
    std::printf("longest stall of the window's thread per step (ms above the %d ms tick):\n", kTickMs);
    for (const std::string& step : order_) {
      const auto it = longest_.find(step);
      std::printf("  %-44s %6lld\n", step.c_str(), it == longest_.end() ? 0LL : it->second);
    }
  }
  double Seconds() const { return static_cast<double>(clock_.elapsed()) / 1000.0; }

 private:
  void Tick() {
    const qint64 now = clock_.elapsed();
    const qint64 stall = now - last_ - kTickMs;
    last_ = now;
    if (stall > longest_[step_]) longest_[step_] = stall;
    if (stall > kReportedGapMs) {
      std::printf("%8.3f s  stall %lld ms during %s\n", Seconds(), stall, step_.c_str());
      std::fflush(stdout);
    }
  }

  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_;
  std::string step_ = "start";
  std::vector<std::string> order_{"start"};
  std::map<std::string, qint64> longest_;
};

// Answers the program's own boxes as a patient user would.
void AnswerBoxes(Watchdog& dog) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || box->property("answering").toBool()) return;
  box->setProperty("answering", true);
  std::printf("%8.3f s  box: %s\n", dog.Seconds(), box->text().toLocal8Bit().constData());
  std::fflush(stdout);
  QTimer::singleShot(500, box, [box] {
    QAbstractButton* button = box->button(QMessageBox::Yes);
    if (button == nullptr) button = box->button(QMessageBox::Ok);
    if (button != nullptr) button->click();
  });
}

QString ClipboardAddresses(int count) {
  QString text;
  for (int i = 0; i < count; ++i) {
    text += QString("see http://127.0.0.1:8080/s%1/t%2/p%3.htm and\n").arg(i % 7).arg(i % 13).arg(i);
  }
  return text;
}

struct Plan {
  bool quickView = false;
  bool update = false;
  int clipboard = 0;
  int stepMs = 200;  // --slow: time to look at each step
  std::string project;
};

// The quick view runs its own loop: driven from a timer of the window's.
void DriveQuickView(Watchdog& dog, int& stage) {
  auto* view = qobject_cast<qvl::ui::TFqvlbrow*>(QApplication::activeModalWidget());
  if (view == nullptr) return;
  if (stage == 0) {
    dog.Step("quick view: reading and the first fill");
    stage = 1;
  } else if (stage == 1 && view->Loaded()) {
    std::printf("%8.3f s  %d lines\n", dog.Seconds(), view->LineCount());
    dog.Step("quick view: to the last line");
    view->List()->scrollToBottom();
    view->List()->setCurrentIndex(view->List()->model()->index(view->LineCount() - 1, 0));
    stage = 2;
  } else if (stage == 2) {
    dog.Step("quick view: listing by address");
    view->Urls1Click();

    stage = 3;
  } else if (stage == 3) {
    dog.Step("quick view: listing by title");
    view->Titles1Click();
    stage = 4;
  } else if (stage == 4) {
    dog.Step("quick view: closing");
    view->reject();
    stage = 5;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Plan plan;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick-view") == 0) {
      plan.quickView = true;
    } else if (std::strcmp(argv[i], "--update") == 0) {
      plan.update = true;
    } else if (std::strcmp(argv[i], "--slow") == 0) {
      plan.stepMs = 3000;
    } else if (std::strcmp(argv[i], "--clipboard") == 0 && i + 1 < argc) {
      plan.clipboard = std::atoi(argv[++i]);
    } else {
      plan.project = argv[i];
    }
  }
  if (plan.project.empty() && plan.clipboard == 0) {
    std::fprintf(stderr,
                 "usage: desktop_stalls [--slow] [--quick-view] [--update] [--clipboard N] PROJECT\n");
    return 2;
  }
  QApplication app(argc, argv);
  qvl::ui::BoxPrompter prompter;
  qvl::ui::TFMain window({prompter, qvl::ui::StandardDialogs()});
  if (!plan.project.empty()) window.OpenAtStart(plan.project);
  window.Preferences().ShowAbout = 0;
  Watchdog dog;
  int quickStage = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    AnswerBoxes(dog);
    if (plan.quickView) DriveQuickView(dog, quickStage);
  });
  driver.start(plan.stepMs);

  window.show();
  QTimer start;
  QObject::connect(&start, &QTimer::timeout, [&] {
    // The project opens at the window's first activation.
    if (!window.StartupDone()) return;
    start.stop();
    if (plan.clipboard > 0) {
      QApplication::clipboard()->setText(ClipboardAddresses(plan.clipboard));
      dog.Step("clipboard scan of " + std::to_string(plan.clipboard) + " addresses");
      window.ScanURLfromclipboard1Click();
      dog.Step("after the clipboard scan");
    }
    if (plan.quickView) {
      window.BrowseProject1Click();
      dog.Step("after the quick view");
    }
    if (plan.update) {
      dog.Step("update");
      window.UpdatePages1Click();
      dog.Step("after the update");
    }
    QTimer::singleShot(1000, [&] {
      dog.Report();
      std::fflush(stdout);
      // Not quit(): that would close the window, which asks to save.
      QApplication::exit(0);
    });
  });
  start.start(100);
  return QApplication::exec();
}
