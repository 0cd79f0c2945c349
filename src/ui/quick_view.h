// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick view: the pages the last crawl stored, indented by link level,
// by title or by address; the chosen one opens in the web browser. The
// database is read on a thread of its own and the list makes each line only
// when it is shown, so a project of a million pages keeps the window live.
#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "crawl/local_storage.h"
#include "crawl/url_database.h"
#include "platform/browser.h"
#include "project/project.h"
#include "ui/background_jobs.h"
#include "ui/prompter.h"

class QAction;
class QTimer;
class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace qvl::ui {

class StoredPagesModel;

// Titles or addresses: chosen in the dialog, kept by the caller for the
// rest of the run.
enum class ListingMode { Titles, Urls };

class TFqvlbrow : public QDialog {
  Q_OBJECT

 public:
  // The database is read, and freed once the dialog closes, as a job of
  // jobs, which must outlive the dialog.
  TFqvlbrow(Prompter& prompter, ProgramStarter& starter, ListingMode& mode, BackgroundJobs& jobs,
            QWidget* parent = nullptr);
  ~TFqvlbrow() override;

  // Starts reading the project's URL database; false, after saying which
  // file is missing, when there is none. A damaged one is told once read,
  // and the dialog closes.
  bool LoadPages(const TProject& project, const char* projectFile);
  // Until the database has been read (or found damaged); for tests.
  bool WaitLoaded(int timeoutMs = 30000);
  bool Loaded() const { return loaded_; }
  QListView* List() const { return LBBrow; }
  // The preferences' browser command, tried after the desktop's handler.
  void SetConfiguredBrowser(std::string command) { browser_ = std::move(command); }
  // The lines shown, for tests.
  QString LineText(int row) const;
  int LineCount() const;

 Q_SIGNALS:
  void PagesRead();

 public Q_SLOTS:
  // Opens the selected page with the desktop's handler, else the registered
  // browser; says so when its file is gone or nothing could open it.
  void BViewClick();
  void Titles1Click();
  void Urls1Click();

 private:
  void MakePopupMenu();
  void DatabaseRead();
  void FillList();
  int SelectedRecord() const;

  Prompter& prompter_;
  ProgramStarter& starter_;
  ListingMode& mode_;
  StorageLayout layout_;
  std::string databasePath_;
  std::string browser_;
  // Written by the reading job until done is set, then read here only.
  struct Reading {
    std::unique_ptr<UrlDatabase> database;
    std::vector<int> records;  // the stored pages listed
    DatabaseLoad result = DatabaseLoad::Missing;
    std::atomic<bool> done{false};
  };

  BackgroundJobs& jobs_;
  std::shared_ptr<Reading> read_;
  const UrlDatabase* database_ = nullptr;  // read_'s, once read
  QTimer* readPoll_ = nullptr;
  int returnTo_ = -1;  // the scroll position to come back to, while laid out again
  bool loaded_ = false;
  StoredPagesModel* model_ = nullptr;
  QLabel* status_ = nullptr;
  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QListView* LBBrow = nullptr;
  QPushButton* BView = nullptr;
  QPushButton* BCancel = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Titles1 = nullptr;
  QAction* Urls1 = nullptr;
  QAction* ViewPage1 = nullptr;
  // NOLINTEND(readability-identifier-naming)
};

// The whole command: no dialog when the project has no database.
bool ShowQuickView(QWidget* parent, const TProject& project, const char* projectFile, Prompter& prompter,
                   ListingMode& mode, BackgroundJobs& jobs, ProgramStarter& starter = SystemProgramStarter(),
                   const std::string& browser = {});

}  // namespace qvl::ui
