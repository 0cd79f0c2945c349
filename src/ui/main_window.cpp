// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "platform/paths.h"
#include "ui/app_title.h"
#include "ui/description_text.h"
#include "ui/download_dialog.h"
#include "ui/help_viewer.h"
#include "ui/project_save_lock.h"
#include "ui/session_save.h"
#include "ui/window_document_prompts.h"

namespace qvl::ui {

TFMain::TFMain(MainServices services, QWidget* parent) : QMainWindow(parent), services_(std::move(services)) {
  FormCreate();
}

TFMain::~TFMain() {
  // The window is gone by now: a failure can only be told on the terminal.
  const std::string prefsPath = PreferencesPath();
  if (!EnsureConfigDirectory() || !SavePreferences(prefs_, prefsPath.c_str())) {
    std::fprintf(stderr, "quorvalen: the preferences could not be written to %s\n", prefsPath.c_str());
  }
  // The cache only saves look-ups: losing it costs time, not the copy.
  if (const IoResult saved = SaveHostCache(cache_); !saved) {
    std::fprintf(stderr, "quorvalen: %s\n", HostCacheSaveProblem(saved).c_str());
  }
}

void TFMain::FormCreate() {
  setWindowTitle(kAppTitle);
  resize(460, 316);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(), size());
    centred.moveCenter(screen->availableGeometry().center());
    move(centred.topLeft());
  }
  CreateActions();
  CreateMenus();
  CreateClientArea();
  // A label of the bar's own, not a passing message: a menu's hints would
  // wipe that for good.
  statusText_ = new QLabel("For Help Press F1", this);
  statusText_->setObjectName("StatusText");
  statusBar()->addWidget(statusText_, 1);

  prompts_ = std::make_unique<WindowDocumentPrompts>(services_.prompter, this, statusText_);
  // Without a readable file (the first run) the defaults stand.
  static_cast<void>(LoadStartupPreferences(&prefs_));
  saveLock_ = std::make_unique<ProjectSaveLock>();
  document_ = std::make_unique<ProjectDocument>(*prompts_, prefs_.LastProject, sizeof prefs_.LastProject,
                                                saveLock_.get());
  prompts_->ShowStatus(DocumentStatus::Ready);
  help_ = new HelpViewer(QString::fromStdString(HelpFilePath()), this);

  EnableDialogCommands();
  UpdateCaption();
  FillDescription();
  LoadHostCache(cache_);
}

void TFMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // After the activation has been handled: the about box is modal.
    QTimer::singleShot(0, this, &TFMain::FirstActivation);
  }
}

void TFMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A display without a window manager never activates the window; the
  // start-up must not wait for it there.
  QTimer::singleShot(kActivationGrace, this, &TFMain::FirstActivation);
}

void TFMain::FirstActivation() {
  if (!firstActivation_) return;
  firstActivation_ = false;
  FormActivate();
}

void TFMain::FormActivate() {
  if (prefs_.ShowAbout && services_.dialogs.about) services_.dialogs.about(this);
  if (OfferRecoveryCopy()) {
    // The edits of the last session come before any file opened at start.
  } else if (startupProject_.empty()) {
    ReopenLastProject();
  } else {
    OpenStartupProject();
  }
  startupDone_ = true;
}

void TFMain::ReopenLastProject() {
  // A project deleted since the last run is forgotten without a word.
  if (prefs_.LastProject[0] == '\0' || !QFileInfo(QFile::decodeName(prefs_.LastProject)).isFile()) return;
  if (!document_->SetFileName(prefs_.LastProject)) return;
  // A failed load says why and leaves the window untitled, so that Save
  // cannot write over the file.
  static_cast<void>(document_->LoadCurrent());
  UpdateCaption();
  RefillList();
}

bool TFMain::OfferRecoveryCopy() {
  RecoveryCopy copy = ReadRecoveryCopy();
  if (!copy.found) return false;
  const QString kept = QFile::decodeName(RecoveryCopyPaths().project.c_str());
  if (copy.project == nullptr) {
    // Left in place: the user may still want to look at it.
    ShowMessage(QString("The changes kept when the last session ended cannot be opened: %1: %2.")
                    .arg(kept, QString::fromLocal8Bit(copy.problem.c_str())),
                MessageIcon::Exclamation);
    return false;
  }
  const QString owner =
      copy.origin.empty() ? QString("an untitled project") : QFile::decodeName(copy.origin.c_str());
  const QString question = QString(
                               "When the last session ended, the unsaved changes to %1 were kept.\n\n"
                               "Open them now? No discards them.")
                               .arg(owner);
  if (services_.prompter.Ask(this, kAppTitle, question, Buttons::YesNo) != Answer::Yes) {
    DiscardRecoveryCopy();
    return false;
  }
  document_->Adopt(std::move(copy.project), copy.origin.c_str());
  // In the window now, marked modified: Exit asks, and another session's
  // end keeps them again.
  DiscardRecoveryCopy();
  UpdateCaption();
  RefillList();
  return true;
}

void TFMain::EndSession() {
  if (endingSession_) return;
  endingSession_ = true;
  if (crawl_ != nullptr) {
    // A question the crawl asked is answered No; the crawl then ends and
    // Crawl() closes the window.
    crawl_->Stop();
    CloseQuestions(crawl_);
    return;
  }
  CloseQuestions(this);
  CloseForSessionEnd();
}

void TFMain::CloseForSessionEnd() {
  // Nobody is there to ask: the edits are saved or kept for the next start,
  // and the terminal says which.
  const std::string report = SessionSaveReport(SaveAtSessionEnd(*document_));
  if (!report.empty()) std::fprintf(stderr, "quorvalen: %s\n", report.c_str());
  close();
  QCoreApplication::quit();
}

void TFMain::OpenStartupProject() {
  // Relative to where the program was started, and remembered as the last
  // project, so the name must not depend on the working directory.
  const QByteArray path =
      QFile::encodeName(QFileInfo(QFile::decodeName(startupProject_.c_str())).absoluteFilePath());
  if (!document_->SetFileName(path.constData())) {
    services_.prompter.Message(this, kAppTitle,
                               QString("%1: the name is too long.").arg(QFile::decodeName(path)),
                               MessageIcon::Exclamation);
    return;
  }
  // A file that is no project (or none at all) is named in a message and
  // leaves the window untitled, so that Save cannot write over it.
  static_cast<void>(document_->LoadCurrent());
  UpdateCaption();
  RefillList();
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (endingSession_ || document_->CanClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TFMain::CloseQuestions(QWidget* keep) {
  // Nobody is there to answer: every modal box above keep is closed as its
  // close box would (No, Cancel).
  for (int i = 0; i < 8; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == keep || modal == this) return;
    modal->close();
  }
}

void TFMain::UpdateCaption() {
  // "[*]" is where the desktop shows its unsaved-changes mark.
  setWindowTitle(QString::fromLocal8Bit(document_->Caption(kAppTitle).c_str()) + "[*]");
  setWindowModified(document_->Modified());
}

void TFMain::MarkModified() {
  document_->SetModified();
  UpdateCaption();
}

void TFMain::FillDescription() { LBDesc->setText(DescriptionPanelText(document_->Project())); }

void TFMain::FillItem(QTreeWidgetItem* item, const TEntry& entry) {
  item->setText(0, YesNoWord(entry.Enabled != 0));
  item->setText(1, QString::number(entry.MaxLevels));
  item->setText(2, QString::fromLocal8Bit(entry.URL));
  item->setText(3, QString::fromLocal8Bit(entry.Description));
}

void TFMain::RefillList() {
  ListView1->clear();
  const auto& entries = document_->Project().Entries;
  // Handed over in one piece: the view lays itself out once, not per item.
  QList<QTreeWidgetItem*> items;
  items.reserve(entries.Count());
  for (int i = 0; i < entries.Count(); ++i) {
    auto* item = new QTreeWidgetItem;
    FillItem(item, *entries.Get(i));
    items.append(item);
  }
  ListView1->addTopLevelItems(items);
  FillDescription();
}

void TFMain::InsertListItem(int index) {
  auto* item = new QTreeWidgetItem;
  FillItem(item, *document_->Project().Entries.Get(index));
  ListView1->insertTopLevelItem(index, item);
}

void TFMain::SelectItem(int index) {
  QTreeWidgetItem* item = ListView1->topLevelItem(index);
  if (item == nullptr) return;
  ListView1->setCurrentItem(item);
  ListView1->scrollToItem(item);
  ListView1->setFocus();
}

int TFMain::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

void TFMain::ShowMessage(const QString& text, MessageIcon icon) {
  services_.prompter.Message(this, kAppTitle, text, icon);
}

}  // namespace qvl::ui
