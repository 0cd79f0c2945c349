// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tflocal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialog_parts.h"
#include "ui/field_checks.h"
#include "ui/help_context.h"
#include "ui/text_fields.h"

namespace qvl::ui {

namespace {
// The position in this array is the button id and the stored mode number, so reordering the texts
// would change what a saved project means.
constexpr const char* kModeTexts[3] = {"Build Single Directory for all the project.",
                                       "Build Short Directory for each Site",
                                       "Build Long Directories for any Site"};
}  // namespace

TFLocal::TFLocal(Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      EdDDir(TextEdit("EdDDir", static_cast<int>(kBaseDirSize) - 1)),
      RGMode(new QButtonGroup(this)),
      CBRemove(Named(new QCheckBox("&Remove Unused Files when Update"), "CBRemove")),
      EdDesc(TextEdit("EdDesc", static_cast<int>(kProjectDescriptionSize) - 1)),
      UpDownDays(NumberBox("UpDownDays", 0, 100)),
      CBfemail(Named(new QCheckBox("E&xtrack email addresses"), "CBfemail")),
      Button4(Named(new QPushButton("&OK"), "Button4")),
      Button5(Named(new QPushButton("&Cancel"), "Button5")) {
  setObjectName("TFLocal");

  auto* modes = new QGroupBox("Storage Mode");
  modes->setObjectName("RGMode");
  auto* modeLayout = new QVBoxLayout(modes);
  for (int mode = 0; mode < 3; ++mode) {
    modeButtons_[mode] = new QRadioButton;
    modeButtons_[mode]->setObjectName(QString("RGMode%1").arg(mode));
    RGMode->addButton(modeButtons_[mode], mode);
    modeLayout->addWidget(modeButtons_[mode]);
  }
  // Scripts build addresses from the page's own place on the server: only
  // the server's own layout keeps them pointing at the stored files.
  auto* modeNote = new QLabel("Only Long Directories keep addresses built by a page's scripts working.");
  modeNote->setObjectName("LModeNote");
  modeLayout->addWidget(modeNote);
  connect(EdDDir, &QLineEdit::textChanged, this, &TFLocal::ShowExamples);

  auto* days = new QFormLayout;
  days->addRow("&Days update:", UpDownDays);
  auto* baseLabel = new QLabel("&Base Download Directory");
  baseLabel->setBuddy(EdDDir);
  auto* descLabel = new QLabel("Project D&escription:");
  descLabel->setBuddy(EdDesc);

  QDialogButtonBox* buttons = OkCancelButtons(this, Button4, Button5);
  connect(Button4, &QPushButton::clicked, this, [this] {
    if (FieldsFit(this, prompter_)) accept();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(baseLabel);
  layout->addWidget(EdDDir);
  layout->addWidget(modes);
  layout->addWidget(CBRemove);
  layout->addWidget(descLabel);
  layout->addWidget(EdDesc);
  layout->addLayout(days);
  layout->addWidget(CBfemail);
  layout->addWidget(buttons);
  SetEnterButton(this, Button4);
  resize(350, 301);
}

void TFLocal::ShowExamples() {
  // Trailing slashes go before the examples are joined on: "/data/web//" becomes "/data/web" and
  // the first example "/data/web/project".
  QString base = EdDDir->text();
  while (base.endsWith('/') && base.size() > 1) base.chop(1);
  const QString examples[3] = {base + "/project", base + "/www.site.com", base + "/www.site.com/dir/subdir"};
  for (int mode = 0; mode < 3; ++mode) {
    // Both texts are filled in by one arg call, so a "%1" typed in the directory is shown as typed
    // and not replaced.
    modeButtons_[mode]->setText(QString("%1 (\"%2\")").arg(kModeTexts[mode], examples[mode]));
  }
}

void TFLocal::Load(const TProject& project) {
  EdDesc->setText(FieldText(project.Description));
  EdDDir->setText(FieldText(project.BaseDir));
  CBRemove->setChecked(project.RemoveUnused != 0);
  CBfemail->setChecked(project.ExtractEmail != 0);
  const int stored = static_cast<int>(project.StorageMode);
  // A stored mode above 2 has no button and selects mode 1; Store uses the same fallback.
  const int mode = stored <= 2 ? stored : 1;
  modeButtons_[mode]->setChecked(true);
  UpDownDays->setValue(project.DaysUpdate);
  // Needed when the stored directory is empty: setting an empty field to empty text sends no
  // textChanged, and the buttons would have no labels.
  ShowExamples();
}

void TFLocal::Store(TProject& project) const {
  StoreField(project.Description, EdDesc->text());
  StoreField(project.BaseDir, EdDDir->text().trimmed());
  project.DaysUpdate = static_cast<std::int16_t>(UpDownDays->value());
  project.ExtractEmail = CBfemail->isChecked() ? 1 : 0;
  project.RemoveUnused = CBRemove->isChecked() ? 1 : 0;
  // checkedId() is -1 while no button is checked, which can happen only if Store runs without an
  // earlier Load.
  project.StorageMode = static_cast<TStorageMode>(RGMode->checkedId() >= 0 ? RGMode->checkedId() : 1);
}

bool TFLocal::EditLocalOptions(TProject& project, const QString& title, int helpContext) {
  Load(project);
  setWindowTitle(title);
  SetHelpContext(this, helpContext);
  // Cancel leaves before Store, so the project keeps its old options.
  if (exec() != QDialog::Accepted) return false;
  Store(project);
  return true;
}

bool EditLocalOptionsDialog(QWidget* parent, TProject& project, Prompter& prompter) {
  TFLocal dialog(prompter, parent);
  return dialog.EditLocalOptions(project, "Local Options", kHelpLocalOptions);
}

}  // namespace qvl::ui
