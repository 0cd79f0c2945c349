// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The processing dialog: a small modal window captioned for a job without
// network work (the removal of unused files), which it runs once shown and
// closes itself after.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qvl::ui {

class TTFPro : public QDialog {
  Q_OBJECT

 public:
  TTFPro(const QString& caption, const QString& label, const std::function<int()>& job,
         QWidget* parent = nullptr);

  int Result() const { return result_; }
  bool Ran() const { return ran_; }

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QProgressBar* PBar = nullptr;
  QPushButton* BCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // Esc and Cancel

 private:
  void FormActivate();

  const std::function<int()>& job_;
  int result_ = 0;
  bool activated_ = false;
  bool running_ = true;
  bool ran_ = false;
};

// Shows the dialog with caption and label, runs job in it and returns the
// job's result.
int RunProcessing(QWidget* parent, const QString& caption, const QString& label,
                  const std::function<int()>& job);

}  // namespace qvl::ui
