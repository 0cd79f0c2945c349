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
class QVBoxLayout;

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
  // Closes with OK once every field fits and the cookies.txt can be read.
  void Button4Click();
  // The rows and groups, each making the controls it lays out.
  void AddDirectoryRows(QVBoxLayout* layout);
  QWidget* ModesGroup();
  void AddProjectRows(QVBoxLayout* layout);
  QWidget* CookiesGroup();
  // Absolute, so that a crawl started from anywhere finds it.
  QString CookieFilePath() const;

  Prompter& prompter_;
  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QLineEdit* EdDDir = nullptr;
  QButtonGroup* RGMode = nullptr;
  QRadioButton* modeButtons_[3] = {};
  QCheckBox* CBRemove = nullptr;
  QLineEdit* EdDesc = nullptr;
  RangeBox* UpDownDays = nullptr;
  QCheckBox* CBfemail = nullptr;
  QCheckBox* CBKeepCookies = nullptr;
  QLineEdit* EdCookieFile = nullptr;
  QPushButton* BCookieFile = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  // NOLINTEND(readability-identifier-naming)
};

bool EditLocalOptionsDialog(QWidget* parent, TProject& project, Prompter& prompter);

}  // namespace qvl::ui
