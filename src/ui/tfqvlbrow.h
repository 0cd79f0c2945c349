// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick view: the pages the last crawl stored, indented by link level,
// by title or by address; the chosen one opens in the web browser.
#include <QDialog>
#include <memory>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "platform/browser.h"
#include "project/project.h"
#include "ui/prompter.h"

class QAction;
class QListWidget;
class QMenu;
class QPushButton;

namespace qvl::ui {

// Titles or addresses: chosen in the dialog, kept by the caller for the
// rest of the run.
enum class ListingMode { Titles, Urls };

class TFqvlbrow : public QDialog {
  Q_OBJECT

 public:
  TFqvlbrow(Prompter& prompter, ProgramStarter& starter, ListingMode& mode, QWidget* parent = nullptr);

  // Reads the project's URL database; false, after saying which file is
  // missing, when there is none.
  bool LoadPages(const TProject& project, const char* projectFile);
  QListWidget* List() const { return LBBrow; }

 public Q_SLOTS:
  // Opens the selected page with the desktop's handler, else the registered
  // browser; says so when its file is gone or nothing could open it.
  void BViewClick();
  void Titles1Click();
  void Urls1Click();

 private:
  void FillList();

  Prompter& prompter_;
  ProgramStarter& starter_;
  ListingMode& mode_;
  StorageLayout layout_;
  UrlDatabase database_;
  QListWidget* LBBrow;
  QPushButton* BView;
  QPushButton* BCancel;
  QMenu* PopupMenu1;
  QAction* Titles1;
  QAction* Urls1;
  QAction* ViewPage1;
};

// The whole command: no dialog when the project has no database.
bool ShowQuickView(QWidget* parent, const TProject& project, const char* projectFile, Prompter& prompter,
                   ListingMode& mode, ProgramStarter& starter = SystemProgramStarter());

}  // namespace qvl::ui
