// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entry dialog: one starting address with its crawl rules and HTTP
// credentials. It edits a work entry that it writes only on OK.
#include <QDialog>

#include "project/entry.h"
#include "ui/main_dialogs.h"
#include "ui/prompter.h"

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qvl::ui {

class RangeBox;

class TFEntry : public QDialog {
  Q_OBJECT

 public:
  explicit TFEntry(Prompter& prompter, QWidget* parent = nullptr);

  // Shows entry's values; the filter controls are disabled under a preset.
  void Load(const TEntry& entry);
  // Writes the controls' values into entry.
  void Store(TEntry& entry) const;
  // The whole dialog: load, show modally, store on OK. True on OK.
  bool EditEntry(TEntry& work, const QString& title, int helpContext);

 public Q_SLOTS:
  // Closes with OK only for an address the crawl can fetch and fields that
  // fit the entry; otherwise says which field and why, and focuses it.
  void BOKClick();
  void CBQuickChange(int item);

 protected:
  // Enter in the header lines is OK, as everywhere in the dialog; Shift+Enter
  // starts another line.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFilters(const TEntry& entry);
  void SetFiltersEnabled(bool enabled);
  // The groups, each making the controls it lays out.
  QWidget* AddressGroup();
  QWidget* FiltersGroup();
  QWidget* FileClassesGroup();
  QWidget* ScriptsGroup();
  QWidget* SiteGroup();
  QWidget* SiteTab();
  // The header lines as typed, blank lines left out.
  QStringList HeaderLines() const;
  void ShowRenderState();

  Prompter& prompter_;
  QTabWidget* tabs_ = nullptr;
  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QLineEdit* EdURL = nullptr;
  QLineEdit* EdDec = nullptr;
  QCheckBox* ChEnabled = nullptr;
  QComboBox* CBQuick = nullptr;
  RangeBox* UpDownLevels = nullptr;
  QCheckBox* ChExternal = nullptr;
  QCheckBox* ChSameDir = nullptr;
  QCheckBox* CBImages = nullptr;
  QCheckBox* CBAudio = nullptr;
  QCheckBox* CBVideo = nullptr;
  QCheckBox* CBJava = nullptr;
  QCheckBox* CBActiveX = nullptr;
  QCheckBox* CBPlug = nullptr;
  QCheckBox* CBOther = nullptr;
  QLineEdit* EdInclude = nullptr;
  QLineEdit* EdExclude = nullptr;
  QCheckBox* ChRender = nullptr;
  QCheckBox* ChStoreShown = nullptr;
  QLabel* LBRender = nullptr;  // says when Chromium is missing
  QCheckBox* ChIgnoreRobots = nullptr;
  RangeBox* EdDelay = nullptr;
  QPlainTextEdit* EdHeaders = nullptr;
  QLineEdit* EdUser = nullptr;
  QLineEdit* EdPass = nullptr;
  QPushButton* BOK = nullptr;
  QPushButton* BCancel = nullptr;
  // NOLINTEND(readability-identifier-naming)
};

// The dialog as the main window opens it for Add or Edit.
bool EditEntryDialog(QWidget* parent, TEntry& work, EntryDialogKind kind, Prompter& prompter);

}  // namespace qvl::ui
