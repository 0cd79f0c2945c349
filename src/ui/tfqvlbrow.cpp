// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tfqvlbrow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "crawl/stored_pages.h"
#include "project/preferences.h"
#include "ui/app_title.h"
#include "ui/help_context.h"
#include "ui/text_fields.h"

namespace qvl::ui {

namespace {
// The data role under which a row keeps its record number, apart from the text it displays.
constexpr int kRecordRole = Qt::UserRole;
}

// The prompter, starter and mode are kept as references and must outlive the dialog. The list and
// buttons get their parent from the layout further down.
TFqvlbrow::TFqvlbrow(Prompter& prompter, ProgramStarter& starter, ListingMode& mode, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      starter_(starter),
      mode_(mode),
      LBBrow(new QListWidget),
      BView(new QPushButton("View")),
      BCancel(new QPushButton("Cancel")),
      PopupMenu1(new QMenu(this)) {
  setObjectName("TFqvlbrow");
  LBBrow->setObjectName("LBBrow");
  BView->setObjectName("BView");
  BCancel->setObjectName("BCancel");
  BView->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  BCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  // Enter in the dialog acts as View.
  BView->setDefault(true);
  LBBrow->setSelectionMode(QAbstractItemView::SingleSelection);

  QMenu* listing = PopupMenu1->addMenu("&Listing Mode");
  Titles1 = listing->addAction("&Titles", this, &TFqvlbrow::Titles1Click);
  Urls1 = listing->addAction("&URLs", this, &TFqvlbrow::Urls1Click);
  Titles1->setCheckable(true);
  Urls1->setCheckable(true);
  ViewPage1 = PopupMenu1->addAction("&View Page", this, &TFqvlbrow::BViewClick);
  LBBrow->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(LBBrow, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(LBBrow->viewport()->mapToGlobal(at)); });
  connect(LBBrow, &QListWidget::itemDoubleClicked, this, &TFqvlbrow::BViewClick);
  connect(BView, &QPushButton::clicked, this, &TFqvlbrow::BViewClick);
  connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QDialogButtonBox;
  // A button with the action role does not close the dialog, so several pages can be viewed in
  // turn.
  buttons->addButton(BView, QDialogButtonBox::ActionRole);
  buttons->addButton(BCancel, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LBBrow);
  layout->addWidget(buttons);
  setWindowTitle("Quick View");
  SetHelpContext(this, kHelpMenus);
  resize(366, 222);
}

// On false the user has already been told why, and the dialog should not be shown.
bool TFqvlbrow::LoadPages(const TProject& project, const char* projectFile) {
  layout_ = MakeStorageLayout(project.BaseDir, projectFile, project.StorageMode, "");
  const std::string path = CompanionFile(layout_, CompanionKind::Database);
  const DatabaseLoad loaded = database_.Load(path.c_str());
  if (loaded != DatabaseLoad::Loaded) {
    // Any result other than Loaded or Damaged is reported as a missing database. Both texts have
    // one %1, which the call below fills with the path.
    const QString text =
        loaded == DatabaseLoad::Damaged
            ? QString("The URL database %1 is damaged. Update the pages to rebuild it.")
            : QString("No stored pages were found: %1 does not exist. Update the pages first.");
    // The dialog is not on screen yet, so the message belongs to its parent window.
    prompter_.Message(parentWidget(), kAppTitle, text.arg(FieldText(path.c_str())), MessageIcon::Stop);
    return false;
  }
  FillList();
  return true;
}

// Rebuilds the whole list for the current mode. The override cursor is a stack in Qt, so an early
// return added between setting and restoring it would leave the wait cursor on.
void TFqvlbrow::FillList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LBBrow->clear();
  for (const StoredPageLine& line : StoredPageLines(database_, mode_ == ListingMode::Titles)) {
    // Passing the list to the constructor appends the item and makes the list its owner; clear
    // then deletes it at the next filling.
    auto* item = new QListWidgetItem(FieldText(line.text.c_str()), LBBrow);
    item->setData(kRecordRole, line.record);
  }
  Titles1->setChecked(mode_ == ListingMode::Titles);
  Urls1->setChecked(mode_ == ListingMode::Urls);
  QApplication::restoreOverrideCursor();
}

void TFqvlbrow::Titles1Click() {
  if (mode_ == ListingMode::Titles) return;
  // The mode is written before the refill, because FillList reads it to choose the texts.
  mode_ = ListingMode::Titles;
  FillList();
}

void TFqvlbrow::Urls1Click() {
  if (mode_ == ListingMode::Urls) return;
  mode_ = ListingMode::Urls;
  FillList();
}

void TFqvlbrow::BViewClick() {
  const QListWidgetItem* item = LBBrow->currentItem();
  // There is no current row when the list is empty, for example, and then nothing happens.
  if (item == nullptr) return;
  const UrlRecord& record = database_.Get(item->data(kRecordRole).toInt());
  // The file's place is worked out from the layout saved by LoadPages together with the record's
  // URL and local name.
  const std::string path = LocalPath(layout_, record.Url().c_str(), record.LocalName().c_str());
  // The database can list a page whose file has since been removed, so the file is looked for
  // before a browser is started.
  if (!QFileInfo(FieldText(path.c_str())).isFile()) {
    prompter_.Message(this, kAppTitle,
                      QString("The stored page %1 was not found.").arg(FieldText(path.c_str())),
                      MessageIcon::Stop);
    return;
  }
  // The registered browser is tried only if the document opener fails. The browser from the
  // preferences takes no part, as the dialog is not given them.
  if (OpenDocument(path.c_str(), starter_) || LaunchWithRegisteredBrowser(path.c_str(), starter_)) return;
  prompter_.Message(this, kAppTitle, "No web browser could be started to show the page.", MessageIcon::Stop);
}

bool ShowQuickView(QWidget* parent, const TProject& project, const char* projectFile, Prompter& prompter,
                   ListingMode& mode, ProgramStarter& starter) {
  TFqvlbrow dialog(prompter, starter, mode, parent);
  if (!dialog.LoadPages(project, projectFile)) return false;
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qvl::ui
