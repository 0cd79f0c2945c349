// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/licence_notice.h"
#include "ui/app_icon.h"
#include "ui/app_title.h"
#include "ui/help_context.h"

namespace qvl::ui {

TAboutB1::TAboutB1(QWidget* parent) : QDialog(parent), Id1_(new QLabel(this)), Id2_(new QLabel(this)) {
  setWindowTitle(kAboutTitle);
  SetHelpContext(this, kHelpAbout);
  Id1_->setAlignment(Qt::AlignCenter);
  Id1_->setWordWrap(true);
  Id1_->setTextFormat(Qt::RichText);
  Id1_->setText(QString("<p style='font-size:16pt'><b>%1</b></p><p>Version %2</p>"
                        "<p>Copies web sites to your disk to read them off line.</p>"
                        "<p>Free software under the GNU GPL, version 3 or later (%3), "
                        "with no warranty.</p>")
                    .arg(kAppTitle, QVL_VERSION, kLicenceName));
  Id1_->setMinimumSize(289, 161);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Raised);
  Id2_->setAlignment(Qt::AlignCenter);
  Id2_->setWordWrap(true);
  Id2_->setText(
      "Keep a project of starting addresses, then Update Pages fetches what is new or stale, "
      "rewrites the links to the local copies and writes an index page to open in your browser.");
  Id2_->setMinimumSize(289, 57);

  auto* okButton = new QPushButton("&OK", this);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* icon = new QLabel(this);
  icon->setPixmap(DrawAppIcon(48));
  icon->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon);
  layout->addWidget(Id1_);
  layout->addWidget(bevel);
  layout->addWidget(Id2_);
  layout->addWidget(okButton, 0, Qt::AlignHCenter);
  // The design's size where the font allows; wider, and as tall as the
  // wrapped lines need, with a larger font (a window does not grow for
  // wrapped text by itself).
  const int width = std::max(319, fontMetrics().horizontalAdvance(QString(46, 'x')));
  const int height = std::max(296, layout->totalHeightForWidth(width));
  setMinimumHeight(height);
  resize(width, height);
}

void ShowAboutBox(QWidget* parent) {
  // exec() returns only once the box is closed, so the box can live on the stack.
  TAboutB1 box(parent);
  box.exec();
}

}  // namespace qvl::ui
