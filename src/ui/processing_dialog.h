// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The processing dialog: a small modal window, captioned for a job without
// network work (the removal of unused files), that shows how far the job
// is while it runs on another thread; the window stays live meanwhile and
// closes when the job's end is told.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qvl::ui {

class TTFPro : public QDialog {
  Q_OBJECT

 public:
  TTFPro(const QString& caption, const QString& label, QWidget* parent = nullptr);

  // done of total: the bar and the count; before the first call the bar
  // only shows that work goes on.
  void ShowProgress(int done, int total);
  // The job is over: the dialog closes.
  void Finish();
  bool Finished() const { return !running_; }

  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QProgressBar* PBar = nullptr;
  QPushButton* BCancel = nullptr;
  // NOLINTEND(readability-identifier-naming)

 protected:
  void reject() override;  // Esc and the close box: not while the job runs
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowElapsed();

  QElapsedTimer clock_;
  QTimer* ticker_;
  bool running_ = true;
};

}  // namespace qvl::ui
