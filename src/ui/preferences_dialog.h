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
  QWidget* PaceGroup();

  Prompter& prompter_;
  QTabWidget* tabs_;
  QLineEdit* EdWebBrowser;
  QPushButton* BGetBrowser;
  QPushButton* BDetect;
  RangeBox* EdMinDisk;
  RangeBox* EdMaxFileMb;
  RangeBox* EdRenderPages;
  QCheckBox* CBAbout;
  RangeBox* UpDownCnx;
  RangeBox* UpDownPerHost;
  RangeBox* UpDownTimeOut;
  RangeBox* UpDownMaxRe;
  QCheckBox* CBProxy;
  QLineEdit* EdProxyAdd;
  RangeBox* EdProxyPort;
  QLineEdit* EdUser;
  QLineEdit* EdPass;
  QLineEdit* EdCaFile;
  QPushButton* BCaFile;
  QCheckBox* CBInsecure;
  QComboBox* CBAgent;
  RangeBox* EdDelay;
  RangeBox* EdBandwidth;
  QLabel* LBEnvProxy;  // the environment's proxy, used while CBProxy is off
  QPushButton* Button4;
  QPushButton* Button5;
};

bool EditPreferencesDialog(QWidget* parent, TPreferences& prefs, Prompter& prompter);

}  // namespace qvl::ui
