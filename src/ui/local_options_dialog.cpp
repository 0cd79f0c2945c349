// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/local_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
constexpr const char* kModeTexts[3] = {"Build Single Directory for all the project.",
                                       "Build Short Directory for each Site",
                                       "Build Long Directories for any Site"};
}  // namespace

TFLocal::TFLocal(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), RGMode(new QButtonGroup(this)) {
  setObjectName("TFLocal");
  Button4 = Named(new QPushButton("&OK"), "Button4");
  Button5 = Named(new QPushButton("&Cancel"), "Button5");
  QDialogButtonBox* buttons = OkCancelButtons(this, Button4, Button5);
  connect(Button4, &QPushButton::clicked, this, &TFLocal::Button4Click);

  auto* layout = new QVBoxLayout(this);
  AddDirectoryRows(layout);
  AddProjectRows(layout);
  layout->addWidget(CookiesGroup());
  layout->addWidget(buttons);
  SetEnterButton(this, Button4);
  // Tall enough for the wrapped note and the cookie options.
  resize(350, 301);
  resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
}

void TFLocal::Button4Click() {
  if (!FieldsFit(this, prompter_)) return;
  const QString cookies = CookieFilePath();
  if (!cookies.isEmpty() && !QFileInfo(cookies).isReadable()) {
    RefuseField(this, prompter_, EdCookieFile, "this cookies.txt cannot be read.");
    return;
  }
  if (cookies.toUtf8().size() >= static_cast<qsizetype>(kCookieFileSize)) {
    RefuseField(this, prompter_, EdCookieFile, "the full path is too long for the project.");
    return;
  }
  accept();
}

// The base directory, the storage mode under it and the removal of files no
// longer linked there.
void TFLocal::AddDirectoryRows(QVBoxLayout* layout) {
  EdDDir = TextEdit("EdDDir", static_cast<int>(kBaseDirSize) - 1);
  connect(EdDDir, &QLineEdit::textChanged, this, &TFLocal::ShowExamples);
  auto* baseLabel = new QLabel("&Base Download Directory");
  baseLabel->setBuddy(EdDDir);
  CBRemove = Named(new QCheckBox("&Remove Unused Files when Update"), "CBRemove");
  layout->addWidget(baseLabel);
  layout->addWidget(EdDDir);
  layout->addWidget(ModesGroup());
  layout->addWidget(CBRemove);
}

QWidget* TFLocal::ModesGroup() {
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
  return modes;
}

void TFLocal::AddProjectRows(QVBoxLayout* layout) {
  EdDesc = TextEdit("EdDesc", static_cast<int>(kProjectDescriptionSize) - 1);
  auto* descLabel = new QLabel("Project D&escription:");
  descLabel->setBuddy(EdDesc);
  UpDownDays = NumberBox("UpDownDays", 0, 100);
  auto* days = new QFormLayout;
  days->addRow("&Days update:", UpDownDays);
  CBfemail = Named(new QCheckBox("E&xtrack email addresses"), "CBfemail");
  layout->addWidget(descLabel);
  layout->addWidget(EdDesc);
  layout->addLayout(days);
  layout->addWidget(CBfemail);
}

QWidget* TFLocal::CookiesGroup() {
  CBKeepCookies = Named(new QCheckBox("&Keep cookies between updates"), "CBKeepCookies");
  EdCookieFile = TextEdit("EdCookieFile", static_cast<int>(kCookieFileSize) - 1);
  BCookieFile = BrowseButton("BCookieFile");
  CBKeepCookies->setToolTip(
      "Keeps the cookies of a crawl (a log-in, a consent) for the next update, in a file beside\n"
      "the project that only you can read.");
  EdCookieFile->setAccessibleName("Start from cookies.txt");
  EdCookieFile->setToolTip(
      "A cookies.txt as browsers' export tools and wget write it; every crawl starts from it.");
  connect(BCookieFile, &QPushButton::clicked, this, [this] {
    const QString chosen = prompter_.ChooseOpenFile(this, "Choose a cookies.txt", EdCookieFile->text(),
                                                    "Cookie files (*.txt);;All files (*)");
    if (!chosen.isEmpty()) EdCookieFile->setText(chosen);
  });
  auto* group = new QGroupBox("Cookies");
  auto* column = new QVBoxLayout(group);
  column->addWidget(CBKeepCookies);
  auto* fileRow = new QHBoxLayout;
  auto* fileLabel = new QLabel("Start from &cookies.txt:");
  fileLabel->setBuddy(EdCookieFile);
  fileRow->addWidget(fileLabel);
  fileRow->addWidget(EdCookieFile, 1);
  fileRow->addWidget(BCookieFile);
  column->addLayout(fileRow);
  return group;
}

QString TFLocal::CookieFilePath() const {
  const QString typed = EdCookieFile->text().trimmed();
  return typed.isEmpty() ? typed : QFileInfo(typed).absoluteFilePath();
}

void TFLocal::ShowExamples() {
  QString base = EdDDir->text();
  while (base.endsWith('/') && base.size() > 1) base.chop(1);
  const QString examples[3] = {base + "/project", base + "/www.site.com", base + "/www.site.com/dir/subdir"};
  for (int mode = 0; mode < 3; ++mode) {
    modeButtons_[mode]->setText(QString("%1 (\"%2\")").arg(kModeTexts[mode], examples[mode]));
  }
}

void TFLocal::Load(const TProject& project) {
  EdDesc->setText(FieldText(project.Description));
  EdDDir->setText(FieldText(project.BaseDir));
  CBRemove->setChecked(project.RemoveUnused != 0);
  CBfemail->setChecked(project.ExtractEmail != 0);
  const int stored = static_cast<int>(project.StorageMode);
  const int mode = stored <= 2 ? stored : 1;
  modeButtons_[mode]->setChecked(true);
  UpDownDays->setValue(project.DaysUpdate);
  CBKeepCookies->setChecked(project.KeepCookies != 0);
  EdCookieFile->setText(FieldText(project.CookieFile));
  ShowExamples();
}

void TFLocal::Store(TProject& project) const {
  StoreField(project.Description, EdDesc->text());
  StoreField(project.BaseDir, EdDDir->text().trimmed());
  project.DaysUpdate = static_cast<std::int16_t>(UpDownDays->value());
  project.ExtractEmail = CBfemail->isChecked() ? 1 : 0;
  project.RemoveUnused = CBRemove->isChecked() ? 1 : 0;
  project.KeepCookies = CBKeepCookies->isChecked() ? 1 : 0;
  StoreField(project.CookieFile, CookieFilePath());
  project.StorageMode = static_cast<TStorageMode>(RGMode->checkedId() >= 0 ? RGMode->checkedId() : 1);
}

bool TFLocal::EditLocalOptions(TProject& project, const QString& title, int helpContext) {
  Load(project);
  // Typing goes to the first field, not to the first button of the focus chain.
  EdDDir->setFocus();
  setWindowTitle(title);
  SetHelpContext(this, helpContext);
  if (exec() != QDialog::Accepted) return false;
  Store(project);
  return true;
}

bool EditLocalOptionsDialog(QWidget* parent, TProject& project, Prompter& prompter) {
  TFLocal dialog(prompter, parent);
  return dialog.EditLocalOptions(project, "Local Options", kHelpLocalOptions);
}

}  // namespace qvl::ui
