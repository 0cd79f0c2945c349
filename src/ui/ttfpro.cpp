// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ttfpro.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qvl::ui {

// job_ is a reference, so the caller's function object must outlive the dialog.
TTFPro::TTFPro(const QString& caption, const QString& label, const std::function<int()>& job, QWidget* parent)
    : QDialog(parent), job_(job) {
  setWindowTitle(caption.isEmpty() ? QString("Processing") : caption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  for (QLabel** target : {&Label1, &Label2, &Label3}) {
    *target = new QLabel(this);
    (*target)->setAlignment(Qt::AlignCenter);
    (*target)->setMinimumWidth(233);
    layout->addWidget(*target);
  }
  Label1->setText(label);
  PBar = new QProgressBar(this);
  PBar->setRange(0, 100);
  PBar->setValue(0);
  PBar->setTextVisible(false);
  layout->addWidget(PBar);
  BCancel = new QPushButton("&Cancel", this);
  connect(BCancel, &QPushButton::clicked, this, &TTFPro::reject);
  layout->addWidget(BCancel, 0, Qt::AlignHCenter);
  resize(261, 123);
}

void TTFPro::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;
  QTimer::singleShot(0, this, &TTFPro::FormActivate);
}

// The job blocks the event loop, hence the direct repaint. An empty job is skipped and leaves the
// result at 0. running_ is true from construction and must be cleared before the dialog can be
// rejected.
void TTFPro::FormActivate() {
  // Shown before the job takes the thread.
  repaint();
  running_ = true;
  if (job_) result_ = job_();
  ran_ = true;
  running_ = false;
  accept();
}

void TTFPro::reject() {
  // The job has no way to be stopped part way: Cancel only closes a dialog
  // whose job is over.
  if (!running_) QDialog::reject();
}

int RunProcessing(QWidget* parent, const QString& caption, const QString& label,
                  const std::function<int()>& job) {
  TTFPro dialog(caption, label, job, parent);
  dialog.exec();
  return dialog.Result();
}

}  // namespace qvl::ui
