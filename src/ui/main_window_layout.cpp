// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's components: actions with their shortcuts, the menu bar,
// the pop-up menus, the speed buttons and the client area.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/help_context.h"
#include "ui/main_window.h"

namespace qvl::ui {

namespace {

QAction* MakeAction(QMainWindow* window, const QString& text, const QList<QKeySequence>& shortcuts,
                    void (TFMain::*handler)()) {
  auto* action = new QAction(text, window);
  action->setShortcuts(shortcuts);
  auto* main = static_cast<TFMain*>(window);
  QObject::connect(action, &QAction::triggered, main, [main, handler] { (main->*handler)(); });
  return action;
}

QAction* Checkable(QAction* action) {
  action->setCheckable(true);
  action->setChecked(true);
  return action;
}

void GiveHelpContext(QMenu* menu, int context) {
  for (QAction* action : menu->actions()) {
    SetHelpContext(action, context);
    if (action->menu() != nullptr) GiveHelpContext(action->menu(), context);
  }
}

// A separate pop-up item for a command: its own text, the same action.
QAction* PopupItem(QMenu* menu, const QString& text, QAction* command) {
  QAction* item = menu->addAction(text, command, &QAction::trigger);
  item->setEnabled(command->isEnabled());
  QObject::connect(command, &QAction::enabledChanged, item, &QAction::setEnabled);
  return item;
}

}  // namespace

void TFMain::CreateActions() {
  // The desktop's usual keys beside the program's own F-keys.
  New1 = MakeAction(this, "&New", {Qt::CTRL | Qt::Key_N}, &TFMain::New1Click);
  Open1 = MakeAction(this, "&Open", {Qt::Key_F3, Qt::CTRL | Qt::Key_O}, &TFMain::Open1Click);
  Save1 = MakeAction(this, "&Save", {Qt::Key_F2, Qt::CTRL | Qt::Key_S}, &TFMain::Save1Click);
  SaveAs1 = MakeAction(this, "Save &As", {Qt::CTRL | Qt::SHIFT | Qt::Key_S}, &TFMain::SaveAs1Click);
  UpdatePages1 = MakeAction(this, "&Update Pages", {Qt::Key_F4}, &TFMain::UpdatePages1Click);
  Download1 = MakeAction(this, "&Rebuild Pages", {Qt::SHIFT | Qt::Key_F4}, &TFMain::Download1Click);
  BrowseProject1 = MakeAction(this, "&Quick View", {Qt::Key_F7}, &TFMain::BrowseProject1Click);
  ViewPages1 = MakeAction(this, "&View Pages", {Qt::Key_F9}, &TFMain::ViewPages1Click);
  Exit1 = new QAction("&Exit", this);
  Exit1->setShortcuts({Qt::CTRL | Qt::Key_Q, Qt::ALT | Qt::Key_F4});
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  EditDescription1 = MakeAction(this, "&Local Options", {Qt::Key_F6}, &TFMain::EditDescription1Click);
  AddEntry1 = MakeAction(this, "&Add Entry", {Qt::Key_Insert}, &TFMain::AddEntry1Click);
  EditEntry1 = MakeAction(this, "Edit Entry", {Qt::Key_F5}, &TFMain::EditEntry1Click);
  DeleteEntry1 = MakeAction(this, "&Delete Entry", {Qt::Key_Delete}, &TFMain::DeleteEntry1Click);
  ScanURLfromclipboard1 =
      MakeAction(this, "&Scan URLs from clipboard", {}, &TFMain::ScanURLfromclipboard1Click);
  // Ctrl+O opens a project, as everywhere else on the desktop.
  Preferences1 =
      MakeAction(this, "&Preferences", {Qt::CTRL | Qt::SHIFT | Qt::Key_P}, &TFMain::Preferences1Click);
  ViewToolbar1 = Checkable(MakeAction(this, "View &Toolbar", {}, &TFMain::ViewToolbar1Click));
  ViewDescriptionPanel1 =
      Checkable(MakeAction(this, "View &Description Panel", {}, &TFMain::ViewDescriptionPanel1Click));
  ViewStatusbar1 = Checkable(MakeAction(this, "View &Status bar", {}, &TFMain::ViewStatusbar1Click));
  Index1 = MakeAction(this, "&Index", {Qt::Key_F1}, &TFMain::Index1Click);
  HelponHelp1 = MakeAction(this, "&Help on Help", {}, &TFMain::HelponHelp1Click);
  Programhomepage1 = MakeAction(this, "&Program home page", {}, &TFMain::Programhomepage1Click);
  Companyhomepage1 = MakeAction(this, "&Company home page", {}, &TFMain::Companyhomepage1Click);
  About1 = MakeAction(this, "&About", {Qt::CTRL | Qt::Key_A}, &TFMain::About1Click);
  ViewEntrywithbrowser1 =
      MakeAction(this, "&View Original Entry with Browser", {}, &TFMain::ViewEntrywithbrowser1Click);
}

void TFMain::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addActions({New1, Open1, Save1, SaveAs1});
  file->addSeparator();
  file->addActions({UpdatePages1, Download1});
  file->addSeparator();
  file->addActions({BrowseProject1, ViewPages1});
  file->addSeparator();
  file->addAction(Exit1);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction(EditDescription1);
  edit->addSeparator();
  edit->addActions({AddEntry1, EditEntry1, DeleteEntry1});
  edit->addSeparator();
  edit->addAction(ScanURLfromclipboard1);
  QMenu* options = menuBar()->addMenu("&Options");
  options->addAction(Preferences1);
  options->addSeparator();
  options->addActions({ViewToolbar1, ViewDescriptionPanel1, ViewStatusbar1});
  QMenu* help = menuBar()->addMenu("&Help");
  help->addActions({Index1, HelponHelp1});
  help->addSeparator();
  help->addActions({Programhomepage1, Companyhomepage1});
  help->addSeparator();
  help->addAction(About1);

  CreatePopupMenus();
  for (QAction* menu : menuBar()->actions()) GiveHelpContext(menu->menu(), kHelpMenus);
  GiveHelpContext(PopupMenu1, kHelpMenus);
  // The shortcuts of the menu bar's actions work without their menu open.
  addActions(menuBar()->actions());
}

// The entry list's and the description panel's own menus.
void TFMain::CreatePopupMenus() {
  PopupMenu1 = new QMenu(this);
  PopupItem(PopupMenu1, "&Local Options...", EditDescription1);
  PopupMenu1->addSeparator();
  PopupItem(PopupMenu1, "&Add Entry...", AddEntry1);
  PopupItem(PopupMenu1, "&Edit Entry...", EditEntry1);
  PopupItem(PopupMenu1, "&Delete Entry...", DeleteEntry1);
  PopupMenu1->addSeparator();
  PopupItem(PopupMenu1, "&Scan URL from Clipboard", ScanURLfromclipboard1);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(ViewEntrywithbrowser1);
  PopupMenu1->addSeparator();
  PopupItem(PopupMenu1, "&Quick View", BrowseProject1);
  PopupOptions = new QMenu(this);
  PopupItem(PopupOptions, "&Local Options...", EditDescription1);
  PopupItem(PopupOptions, "&Preferences", Preferences1);
}

void TFMain::CreateToolbar() {
  BB = new QFrame(this);
  // As high as its buttons: they grow with the screen's scale and icons.
  BB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(BB);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  struct Button {
    QToolButton*& button;
    QAction* action;
    const char* hint;
    const char* theme;
    QStyle::StandardPixmap fallback;
  };
  const Button buttons[] = {
      {BNew, New1, "New Project", "document-new", QStyle::SP_FileIcon},
      {BOpen, Open1, "Open Project", "document-open", QStyle::SP_DialogOpenButton},
      {BSave, Save1, "Save Project", "document-save", QStyle::SP_DialogSaveButton},
      {BLocal, EditDescription1, "Local Options", "document-properties", QStyle::SP_FileDialogInfoView},
      {BOptions, Preferences1, "Preferences", "preferences-system", QStyle::SP_FileDialogDetailedView},
      {BUpdate, UpdatePages1, "Update Pages", "view-refresh", QStyle::SP_BrowserReload},
      {BView, ViewPages1, "View web pages with browser", "web-browser", QStyle::SP_DirHomeIcon},
  };
  for (const Button& b : buttons) {
    b.button = new QToolButton(BB);
    b.button->setIconSize(QSize(16, 16));
    b.button->setMinimumSize(25, 25);
    b.button->setAutoRaise(true);
    b.button->setIcon(QIcon::fromTheme(b.theme, style()->standardIcon(b.fallback)));
    b.button->setToolTip(b.hint);
    b.button->setEnabled(b.action->isEnabled());
    connect(b.button, &QToolButton::clicked, b.action, &QAction::trigger);
    connect(b.action, &QAction::enabledChanged, b.button, &QToolButton::setEnabled);
    layout->addWidget(b.button);
  }
  layout->addStretch();
}

void TFMain::CreateClientArea() {
  CreateToolbar();
  CreateDescriptionPanel();
  CreateEntryList();
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BB);
  layout->addWidget(PDesc);
  layout->addWidget(ListView1, 1);
  setCentralWidget(client);
}

void TFMain::CreateDescriptionPanel() {
  PDesc = new QFrame(this);
  PDesc->setFrameShape(QFrame::StyledPanel);
  // As high as its three lines in the font in use, never a fixed number of
  // pixels that a larger font would clip.
  PDesc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  LBDesc = new QLabel(PDesc);
  LBDesc->setMinimumHeight(3 * LBDesc->fontMetrics().lineSpacing());
  LBDesc->setContextMenuPolicy(Qt::CustomContextMenu);
  LBDesc->setTextFormat(Qt::PlainText);
  connect(LBDesc, &QLabel::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupOptions->popup(LBDesc->mapToGlobal(at)); });
  auto* descLayout = new QVBoxLayout(PDesc);
  descLayout->setContentsMargins(4, 1, 4, 1);
  descLayout->addWidget(LBDesc);
  PDesc->installEventFilter(this);
  LBDesc->installEventFilter(this);
}

void TFMain::CreateEntryList() {
  ListView1 = new QTreeWidget(this);
  ListView1->setHeaderLabels({"Enabled", "Levels", "URL", "Description"});
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The design's widths where the font allows, wider where its header needs.
  const QFontMetrics metrics = ListView1->header()->fontMetrics();
  const int padding = 2 * metrics.horizontalAdvance('x') + 12;
  ListView1->setColumnWidth(0, std::max(65, metrics.horizontalAdvance("Enabled") + padding));
  ListView1->setColumnWidth(
      1, std::max(ListView1->columnWidth(1), metrics.horizontalAdvance("Levels") + padding));
  ListView1->setColumnWidth(2, std::max(200, metrics.horizontalAdvance(QString(28, 'x'))));
  ListView1->setColumnWidth(3, 500);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (EditEntry1->isEnabled()) EditEntry1Click();
  });
  ListView1->installEventFilter(this);
}

void TFMain::EnableDialogCommands() {
  const MainDialogs& d = services_.dialogs;
  EditDescription1->setEnabled(static_cast<bool>(d.localOptions));
  AddEntry1->setEnabled(static_cast<bool>(d.entry));
  EditEntry1->setEnabled(static_cast<bool>(d.entry));
  ScanURLfromclipboard1->setEnabled(static_cast<bool>(d.scanClipboard));
  Preferences1->setEnabled(static_cast<bool>(d.preferences));
  BrowseProject1->setEnabled(static_cast<bool>(d.quickView));
  About1->setEnabled(static_cast<bool>(d.about));
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EditEntry1->isEnabled()) {
      EditEntry1Click();
      return true;
    }
  }
  if ((watched == PDesc || watched == LBDesc) && EditDescription1->isEnabled()) {
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (click || (watched == PDesc && event->type() == QEvent::MouseButtonDblClick)) {
      EditDescription1Click();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace qvl::ui
