// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local options of the open project: where and how its files are
// stored, how old a page may get, and what an update does besides.
#include <QDialog>

#include "project/project.h"
#include "ui/prompter.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qvl::ui {

class RangeBox;

class TFLocal : public QDialog {
  Q_OBJECT

 public:
  explicit TFLocal(Prompter& prompter, QWidget* parent = nullptr);

  void Load(const TProject& project);
  void Store(TProject& project) const;
  // Load, show modally, store on OK (once every field fits); the project
  // is untouched otherwise.
  bool EditLocalOptions(TProject& project, const QString& title, int helpContext);

 private:
  // The storage modes show where a file would go under the typed directory.
  void ShowExamples();
  QWidget* CookiesGroup();
  // Absolute, so that a crawl started from anywhere finds it.
  QString CookieFilePath() const;

  Prompter& prompter_;
  QLineEdit* EdDDir;
  QButtonGroup* RGMode;
  QRadioButton* modeButtons_[3];
  QCheckBox* CBRemove;
  QLineEdit* EdDesc;
  RangeBox* UpDownDays;
  QCheckBox* CBfemail;
  QCheckBox* CBKeepCookies;
  QLineEdit* EdCookieFile;
  QPushButton* BCookieFile;
  QPushButton* Button4;
  QPushButton* Button5;
};

bool EditLocalOptionsDialog(QWidget* parent, TProject& project, Prompter& prompter);

}  // namespace qvl::ui
