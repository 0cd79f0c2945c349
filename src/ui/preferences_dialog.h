// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's preferences: the browser, the free disk floor and file
// size limit, the connection limits, the proxy and the default HTTP credentials.
#include <QDialog>

#include "project/preferences.h"
#include "ui/prompter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qvl::ui {

class RangeBox;

class TFOption : public QDialog {
  Q_OBJECT

 public:
  TFOption(Prompter& prompter, QWidget* parent = nullptr);

  void Load(const TPreferences& prefs);
  void Store(TPreferences& prefs) const;
  // Load, show modally (first tab), store on OK. True on OK.
  bool EditPreferences(TPreferences& prefs, int helpContext);

 public Q_SLOTS:
  // Closes with OK unless a number is out of its range; that field is named
  // and gets the focus.
  void Button4Click();
  void CBProxyClick();
  void BDetectClick();
  void BGetBrowserClick();
  void BCaFileClick();

 private:
  QString CaFilePath() const;
  // The tabs and groups, each making the controls it lays out.
  QWidget* GeneralTab();
  QWidget* ConnectionsTab();
  QWidget* AdvancedTab();
  QLayout* ProxyForm();
  QWidget* SecureGroup();
  QWidget* PaceGroup();

  Prompter& prompter_;
  QTabWidget* tabs_ = nullptr;
  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QLineEdit* EdWebBrowser = nullptr;
  QPushButton* BGetBrowser = nullptr;
  QPushButton* BDetect = nullptr;
  RangeBox* EdMinDisk = nullptr;
  RangeBox* EdMaxFileMb = nullptr;
  RangeBox* EdRenderPages = nullptr;
  QCheckBox* CBAbout = nullptr;
  RangeBox* UpDownCnx = nullptr;
  RangeBox* UpDownPerHost = nullptr;
  RangeBox* UpDownTimeOut = nullptr;
  RangeBox* UpDownMaxRe = nullptr;
  QCheckBox* CBProxy = nullptr;
  QLineEdit* EdProxyAdd = nullptr;
  RangeBox* EdProxyPort = nullptr;
  QLineEdit* EdUser = nullptr;
  QLineEdit* EdPass = nullptr;
  QLineEdit* EdCaFile = nullptr;
  QPushButton* BCaFile = nullptr;
  QCheckBox* CBInsecure = nullptr;
  QComboBox* CBAgent = nullptr;
  RangeBox* EdDelay = nullptr;
  RangeBox* EdBandwidth = nullptr;
  QLabel* LBEnvProxy = nullptr;  // the environment's proxy, used while CBProxy is off
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  // NOLINTEND(readability-identifier-naming)
};

bool EditPreferencesDialog(QWidget* parent, TPreferences& prefs, Prompter& prompter);

}  // namespace qvl::ui
