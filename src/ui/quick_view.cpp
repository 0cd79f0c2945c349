// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/quick_view.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/count_noun.h"
#include "crawl/stored_pages.h"
#include "ui/app_title.h"
#include "ui/browser_open.h"
#include "ui/dialog_parts.h"
#include "ui/help_context.h"
#include "ui/stored_pages_model.h"
#include "ui/text_fields.h"

namespace qvl::ui {

namespace {
constexpr int kLinesPerPass = 20000;
}

TFqvlbrow::TFqvlbrow(Prompter& prompter, ProgramStarter& starter, ListingMode& mode, BackgroundJobs& jobs,
                     QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      starter_(starter),
      mode_(mode),
      jobs_(jobs),
      model_(new StoredPagesModel(this)),
      status_(new QLabel("Reading the stored pages...")),
      LBBrow(Named(new QListView, "LBBrow")),
      BView(Named(new QPushButton("&View"), "BView")),
      BCancel(Named(new QPushButton("&Cancel"), "BCancel")),
      PopupMenu1(new QMenu(this)) {
  setObjectName("TFqvlbrow");
  BView->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  BCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  LBBrow->setSelectionMode(QAbstractItemView::SingleSelection);
  // Every line is as high as the first: the view never measures a million.
  // It still places each line, a batch at a time, so that a million never
  // hold the window.
  LBBrow->setUniformItemSizes(true);
  LBBrow->setLayoutMode(QListView::Batched);
  LBBrow->setBatchSize(kLinesPerPass);
  // A new listing mode lays the lines out again from the top: the place
  // the user was at comes back once the lines reach it.
  connect(LBBrow->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
    if (returnTo_ < 0 || maximum < returnTo_) return;
    LBBrow->verticalScrollBar()->setValue(returnTo_);
    returnTo_ = -1;
  });
  LBBrow->setModel(model_);
  BView->setEnabled(false);

  MakePopupMenu();
  connect(LBBrow, &QListView::doubleClicked, this, &TFqvlbrow::BViewClick);
  connect(BView, &QPushButton::clicked, this, &TFqvlbrow::BViewClick);
  connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(BView, QDialogButtonBox::ActionRole);
  buttons->addButton(BCancel, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LBBrow, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  SetEnterButton(this, BView);
  setWindowTitle("Quick View");
  SetHelpContext(this, kHelpMenus);
  // The design's size, grown with the font: about 45 characters of a title
  // and eight lines of the list above the status line and the buttons.
  const QFontMetrics metrics = fontMetrics();
  resize(QSize(std::max(366, metrics.horizontalAdvance(QString(45, 'x'))),
               std::max(222, 8 * metrics.lineSpacing() + status_->sizeHint().height() +
                                 buttons->sizeHint().height() + 2 * layout->spacing()))
             .expandedTo(sizeHint()));
}

// The list's own menu: the listing mode and View Page.
void TFqvlbrow::MakePopupMenu() {
  QMenu* listing = PopupMenu1->addMenu("&Listing Mode");
  Titles1 = listing->addAction("&Titles", this, &TFqvlbrow::Titles1Click);
  Urls1 = listing->addAction("&URLs", this, &TFqvlbrow::Urls1Click);
  Titles1->setCheckable(true);
  Urls1->setCheckable(true);
  ViewPage1 = PopupMenu1->addAction("&View Page", this, &TFqvlbrow::BViewClick);
  LBBrow->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(LBBrow, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(LBBrow->viewport()->mapToGlobal(at)); });
}

TFqvlbrow::~TFqvlbrow() {
  // Nothing shows the records any more; a read not yet over finishes on its
  // own thread, and the records go there too.
  model_->Show(nullptr, {}, true);
  if (read_ != nullptr) jobs_.Start([read = std::move(read_)]() mutable { read.reset(); });
}

bool TFqvlbrow::LoadPages(const TProject& project, const char* projectFile) {
  layout_ = MakeStorageLayout(project.BaseDir, projectFile, project.StorageMode, "");
  databasePath_ = CompanionFile(layout_, CompanionKind::Database);
  if (!QFileInfo(FieldText(databasePath_.c_str())).isFile()) {
    prompter_.Message(parentWidget(), kAppTitle,
                      QString("No stored pages were found: %1 does not exist. Update the pages first.")
                          .arg(FieldText(databasePath_.c_str())),
                      MessageIcon::Stop);
    return false;
  }
  if (read_ != nullptr) return true;  // already reading
  read_ = std::make_shared<Reading>();
  // The list of stored pages is made there too: a pass over a million
  // records is too long for the window's thread.
  jobs_.Start([read = read_, path = databasePath_] {
    auto database = std::make_unique<UrlDatabase>();
    read->result = database->Load(path.c_str());
    if (read->result == DatabaseLoad::Loaded) read->records = StoredPageRecords(*database);
    read->database = std::move(database);
    read->done.store(true, std::memory_order_release);
  });
  // The window's thread looks for the end itself: no Qt object crosses
  // threads, so the hand-over is plain to ThreadSanitizer (Qt's own queue
  // locks are not).
  if (readPoll_ == nullptr) {
    readPoll_ = new QTimer(this);
    connect(readPoll_, &QTimer::timeout, this, [this] {
      if (!read_->done.load(std::memory_order_acquire)) return;
      readPoll_->stop();
      DatabaseRead();
    });
  }
  readPoll_->start(10);
  return true;
}

void TFqvlbrow::DatabaseRead() {
  loaded_ = true;
  Q_EMIT PagesRead();
  if (read_->result != DatabaseLoad::Loaded) {
    const QString text = read_->result == DatabaseLoad::Damaged
                             ? QString("The URL database %1 is damaged. Update the pages to rebuild it.")
                             : QString("The URL database %1 could not be read.");
    prompter_.Message(isVisible() ? this : parentWidget(), kAppTitle,
                      text.arg(FieldText(databasePath_.c_str())), MessageIcon::Stop);
    reject();
    return;
  }
  database_ = read_->database.get();
  FillList();
}

bool TFqvlbrow::WaitLoaded(int timeoutMs) {
  if (!loaded_ && read_ != nullptr) {
    QEventLoop loop;
    connect(this, &TFqvlbrow::PagesRead, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return loaded_ && read_->result == DatabaseLoad::Loaded;
}

void TFqvlbrow::FillList() {
  const bool byTitle = mode_ == ListingMode::Titles;
  Titles1->setChecked(byTitle);
  Urls1->setChecked(!byTitle);
  if (!loaded_ || database_ == nullptr) return;
  if (model_->rowCount() == 0) {
    model_->Show(database_, std::move(read_->records), byTitle);
    status_->setText(QString("%L1 %2")
                         .arg(model_->rowCount())
                         .arg(CountNoun(model_->rowCount(), "stored page", "stored pages")));
    BView->setEnabled(model_->rowCount() > 0);
    if (model_->rowCount() > 0) LBBrow->setCurrentIndex(model_->index(0));
  } else {
    returnTo_ = LBBrow->verticalScrollBar()->value();
    model_->SetByTitle(byTitle);
  }
}

QString TFqvlbrow::LineText(int row) const {
  return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

int TFqvlbrow::LineCount() const { return model_->rowCount(); }

void TFqvlbrow::Titles1Click() {
  if (mode_ == ListingMode::Titles) return;
  mode_ = ListingMode::Titles;
  FillList();
}

void TFqvlbrow::Urls1Click() {
  if (mode_ == ListingMode::Urls) return;
  mode_ = ListingMode::Urls;
  FillList();
}

int TFqvlbrow::SelectedRecord() const {
  const QModelIndex current = LBBrow->currentIndex();
  return current.isValid() ? model_->RecordAt(current.row()) : -1;
}

void TFqvlbrow::BViewClick() {
  const int index = SelectedRecord();
  if (index < 0 || database_ == nullptr) return;
  const UrlRecord& record = database_->Get(index);
  const std::string path = LocalPath(layout_, record.Url().c_str(), record.LocalName().c_str());
  if (!QFileInfo(FieldText(path.c_str())).isFile()) {
    prompter_.Message(this, kAppTitle,
                      QString("The stored page %1 was not found.").arg(FieldText(path.c_str())),
                      MessageIcon::Stop);
    return;
  }
  OpenInBrowser(this, prompter_, starter_, path, browser_);
}

bool ShowQuickView(QWidget* parent, const TProject& project, const char* projectFile, Prompter& prompter,
                   ListingMode& mode, BackgroundJobs& jobs, ProgramStarter& starter,
                   const std::string& browser) {
  TFqvlbrow dialog(prompter, starter, mode, jobs, parent);
  dialog.SetConfiguredBrowser(browser);
  if (!dialog.LoadPages(project, projectFile)) return false;
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qvl::ui
