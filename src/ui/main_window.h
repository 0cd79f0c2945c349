// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the open project as a list of entries under a
// description panel, with every command in the menus, the toolbar and the
// pop-up menus. It owns the project document, the preferences and the host
// cache for the run.
#include <QMainWindow>
#include <memory>
#include <string>

#include "crawl/crawl_services.h"
#include "net/host_cache.h"
#include "platform/browser.h"
#include "project/preferences.h"
#include "project/project_document.h"
#include "ui/main_dialogs.h"
#include "ui/prompter.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qvl::ui {

class HelpViewer;
class ProjectSaveLock;
class TFQvlpp;
class WindowDocumentPrompts;

// What the window uses from outside; tests replace each part.
struct MainServices {
  Prompter& prompter;
  MainDialogs dialogs;
  ProgramStarter& starter = SystemProgramStarter();  // browser and index page
  CrawlServices crawl = {};
};

class TFMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFMain(MainServices services, QWidget* parent = nullptr);
  ~TFMain() override;

  ProjectDocument& Document() { return *document_; }
  TPreferences& Preferences() { return prefs_; }
  Prompter& Prompts() { return services_.prompter; }
  HelpViewer& Help() { return *help_; }
  // The first activation's work (about box, last project) is done.
  bool StartupDone() const { return startupDone_; }
  // The project the first activation opens instead of the last one (a file
  // named on the command line or opened from the file manager).
  void OpenAtStart(std::string path) { startupProject_ = std::move(path); }

  // The list view and description panel from the project.
  void RefillList();
  void FillDescription();
  // Inserts the list item of entry index (already in the project) there.
  void InsertListItem(int index);
  // Selects and focuses item index and gives the list the focus.
  void SelectItem(int index);
  // The caption, with the desktop's mark of unsaved changes.
  void UpdateCaption();
  // An edit of the user's: the modified flag and its mark in the caption.
  void MarkModified();
  // The message routine: the program's title as caption, an OK button.
  void ShowMessage(const QString& text, MessageIcon icon);

  // The session or the system ends the program: a running crawl ends as
  // Cancel does (its ending runs in full), then the window closes without
  // a question, as Exit does.
  void EndSession();
  bool CrawlRunning() const { return crawl_ != nullptr; }

  // The commands, as the menus, buttons and keys run them.
  void New1Click();
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void UpdatePages1Click();
  void Download1Click();
  void BrowseProject1Click();
  void ViewPages1Click();
  void EditDescription1Click();
  void AddEntry1Click();
  void EditEntry1Click();
  void DeleteEntry1Click();
  void ScanURLfromclipboard1Click();
  void Preferences1Click();
  void ViewToolbar1Click();
  void ViewDescriptionPanel1Click();
  void ViewStatusbar1Click();
  void Index1Click();
  void HelponHelp1Click();
  void Programhomepage1Click();
  void Companyhomepage1Click();
  void About1Click();
  void ViewEntrywithbrowser1Click();

  // Components, by the names a reader of the design looks for.
  // NOLINTBEGIN(readability-identifier-naming): the form's controls keep the design's names (docs/style.md,
  // Names)
  QFrame* BB = nullptr;
  QToolButton *BNew = nullptr, *BOpen = nullptr, *BSave = nullptr, *BLocal = nullptr, *BOptions = nullptr,
              *BUpdate = nullptr, *BView = nullptr;
  QFrame* PDesc = nullptr;
  QLabel* LBDesc = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QMenu *PopupMenu1 = nullptr, *PopupOptions = nullptr;
  QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *UpdatePages1 = nullptr,
          *Download1 = nullptr, *BrowseProject1 = nullptr, *ViewPages1 = nullptr, *Exit1 = nullptr,
          *EditDescription1 = nullptr, *AddEntry1 = nullptr, *EditEntry1 = nullptr, *DeleteEntry1 = nullptr,
          *ScanURLfromclipboard1 = nullptr, *Preferences1 = nullptr, *ViewToolbar1 = nullptr,
          *ViewDescriptionPanel1 = nullptr, *ViewStatusbar1 = nullptr, *Index1 = nullptr,
          *HelponHelp1 = nullptr, *Programhomepage1 = nullptr, *Companyhomepage1 = nullptr, *About1 = nullptr,
          *ViewEntrywithbrowser1 = nullptr;
  // NOLINTEND(readability-identifier-naming)

 Q_SIGNALS:
  // A crawl came to its end while the session was ending.
  void CrawlEnded();

 protected:
  void changeEvent(QEvent* event) override;      // the first activation
  void showEvent(QShowEvent* event) override;    // its fallback
  void closeEvent(QCloseEvent* event) override;  // the close query
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  // Runs FormActivate once, on the first activation or, where none comes,
  // shortly after the window is first shown.
  void FirstActivation();
  void FormActivate();
  void ReopenLastProject();
  // The edits a session's end kept, offered once; true when opened.
  bool OfferRecoveryCopy();
  void OpenStartupProject();
  void CreateActions();
  void CreateMenus();
  void CreateToolbar();
  void CreateClientArea();
  void CreateDescriptionPanel();
  void CreateEntryList();
  void CreatePopupMenus();
  void EnableDialogCommands();
  void FillItem(QTreeWidgetItem* item, const TEntry& entry);
  int SelectedIndex() const;
  // The selected entry's index, made the project's placement index; -1
  // after telling the user to select one.
  int TakeSelectedEntry();
  void Crawl(bool rebuild);
  void LaunchOrComplain(const char* target);
  void CloseForSessionEnd();
  void CloseQuestions(QWidget* keep);

  MainServices services_;
  TPreferences prefs_{};
  HostCache cache_;
  std::unique_ptr<WindowDocumentPrompts> prompts_;
  std::unique_ptr<ProjectSaveLock> saveLock_;  // outlives the document
  std::unique_ptr<ProjectDocument> document_;
  HelpViewer* help_ = nullptr;
  QLabel* statusText_ = nullptr;
  static constexpr int kActivationGrace = 500;  // milliseconds
  TFQvlpp* crawl_ = nullptr;                    // while Update or Rebuild runs
  bool endingSession_ = false;
  bool firstActivation_ = true;
  bool startupDone_ = false;
  std::string startupProject_;
};

}  // namespace qvl::ui
