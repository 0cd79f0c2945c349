// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's document, view, browser and help commands.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTreeWidget>

#include "crawl/local_storage.h"
#include "platform/paths.h"
#include "ui/app_title.h"
#include "ui/browser_open.h"
#include "ui/help_viewer.h"
#include "ui/home_pages.h"
#include "ui/main_window.h"
#include "ui/window_document_prompts.h"

namespace qvl::ui {

void TFMain::New1Click() {
  if (!document_->New()) return;
  UpdateCaption();
  RefillList();
}

void TFMain::Open1Click() {
  // A file that cannot be opened is refused with its reason; the open
  // project stays as it was.
  if (document_->Open() == 0) return;
  UpdateCaption();
  RefillList();
}

void TFMain::Save1Click() {
  static_cast<void>(document_->Save());  // a failure has said why
  UpdateCaption();
}

void TFMain::SaveAs1Click() {
  static_cast<void>(document_->SaveAs());
  UpdateCaption();
}

void TFMain::BrowseProject1Click() {
  if (services_.dialogs.quickView) {
    services_.dialogs.quickView(this, document_->Project(), document_->FileName(), prefs_);
  }
}

void TFMain::EditDescription1Click() {
  if (!services_.dialogs.localOptions || !services_.dialogs.localOptions(this, document_->Project())) return;
  FillDescription();
  MarkModified();
}

void TFMain::Preferences1Click() {
  if (!services_.dialogs.preferences || !services_.dialogs.preferences(this, prefs_)) return;
  if (!EnsureConfigDirectory() || !SavePreferences(prefs_, PreferencesPath().c_str())) {
    ShowMessage(QString("The preferences could not be written to %1.")
                    .arg(QFile::decodeName(PreferencesPath().c_str())),
                MessageIcon::Stop);
  }
}

void TFMain::ScanURLfromclipboard1Click() {
  if (!services_.dialogs.scanClipboard) return;
  // New entries go after the entry the user sees selected, as Add Entry's do.
  const int selected = SelectedIndex();
  if (selected >= 0) document_->Project().SelIndex = static_cast<std::int16_t>(selected);
  services_.dialogs.scanClipboard(*this);
}

void TFMain::LaunchOrComplain(const char* target) {
  OpenInBrowser(this, services_.prompter, services_.starter, target, prefs_.WebBrowser);
}

void TFMain::ViewPages1Click() {
  if (document_->FileName()[0] == '\0') return;
  const TProject& project = document_->Project();
  const StorageLayout layout =
      MakeStorageLayout(project.BaseDir, document_->FileName(), project.StorageMode, "");
  const std::string index = CompanionFile(layout, CompanionKind::IndexPage);
  // A browser shown a missing file only says it cannot find it.
  if (!QFileInfo(QFile::decodeName(index.c_str())).isFile()) {
    ShowMessage(QString("There is no index page yet (%1): Update Pages writes it.")
                    .arg(QFile::decodeName(index.c_str())),
                MessageIcon::Information);
    return;
  }
  LaunchOrComplain(index.c_str());
}

void TFMain::ViewEntrywithbrowser1Click() {
  const int index = SelectedIndex();
  const TEntry* entry = index < 0 ? nullptr : document_->Project().Entries.Get(index);
  if (entry != nullptr) LaunchOrComplain(entry->URL);
}

void TFMain::ViewToolbar1Click() {
  const bool shown = ViewToolbar1->isChecked();
  BB->setVisible(shown);
}

void TFMain::ViewDescriptionPanel1Click() {
  const bool shown = ViewDescriptionPanel1->isChecked();
  PDesc->setVisible(shown);
}

void TFMain::ViewStatusbar1Click() {
  const bool shown = ViewStatusbar1->isChecked();
  statusBar()->setVisible(shown);
}

void TFMain::Index1Click() { help_->ShowContents(this); }

void TFMain::HelponHelp1Click() { help_->ShowHelpOnHelp(this); }

void TFMain::About1Click() {
  if (services_.dialogs.about) services_.dialogs.about(this);
}

void TFMain::Programhomepage1Click() {
  OpenHomePage(this, HomePage::Program, services_.prompter, services_.starter, prefs_.WebBrowser);
}

void TFMain::Companyhomepage1Click() {
  OpenHomePage(this, HomePage::Company, services_.prompter, services_.starter, prefs_.WebBrowser);
}

}  // namespace qvl::ui
