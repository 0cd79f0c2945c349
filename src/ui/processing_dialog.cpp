// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/processing_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "net/format_elapsed.h"

namespace qvl::ui {

TTFPro::TTFPro(const QString& caption, const QString& label, QWidget* parent)
    : QDialog(parent), ticker_(new QTimer(this)) {
  setObjectName("TTFPro");
  setWindowTitle(caption.isEmpty() ? QString("Processing") : caption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  for (QLabel** target : {&Label1, &Label2, &Label3}) {
    *target = new QLabel(this);
    (*target)->setAlignment(Qt::AlignCenter);
    // Room for the longest count in the font in use, so that no count is
    // cut at large fonts.
    (*target)->setMinimumWidth(std::max(
        233, fontMetrics().horizontalAdvance(QString("%L1 of %L1 records looked at").arg(999999999)) + 8));
    layout->addWidget(*target);
  }
  Label1->setText(label);
  PBar = new QProgressBar(this);
  // No range yet: the bar moves to show the job is alive.
  PBar->setRange(0, 0);
  PBar->setTextVisible(false);
  layout->addWidget(PBar);
  BCancel = new QPushButton("&Cancel", this);
  // The removal cannot be stopped part way without losing track of files.
  BCancel->setEnabled(false);
  BCancel->setToolTip("The job cannot be stopped part way.");
  layout->addWidget(BCancel, 0, Qt::AlignHCenter);
  clock_.start();
  connect(ticker_, &QTimer::timeout, this, &TTFPro::ShowElapsed);
  ticker_->start(1000);
  ShowElapsed();
  resize(sizeHint().expandedTo(QSize(261, 123)));
}

void TTFPro::ShowProgress(int done, int total) {
  if (total <= 0) return;
  PBar->setRange(0, total);
  PBar->setValue(std::min(done, total));
  // Room for the count at its widest, so that a million records neither
  // cut the text nor make the window grow as the count does.
  const int widest =
      Label2->fontMetrics().horizontalAdvance(QString("%L1 of %L1 records looked at").arg(total));
  if (Label2->minimumWidth() < widest) {
    Label2->setMinimumWidth(widest);
    resize(size().expandedTo(sizeHint()));
  }
  Label2->setText(QString("%L1 of %L2 records looked at").arg(done).arg(total));
}

void TTFPro::ShowElapsed() {
  char text[kElapsedTextSize];
  FormatElapsed(text, static_cast<std::uint32_t>(clock_.elapsed()));
  Label3->setText(QString("Time: %1").arg(QString::fromLatin1(text)));
}

void TTFPro::Finish() {
  running_ = false;
  ticker_->stop();
  accept();
}

void TTFPro::reject() {
  if (!running_) QDialog::reject();
}

void TTFPro::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace qvl::ui
