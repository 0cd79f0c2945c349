// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help_viewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/app_title.h"
#include "ui/help_context.h"

namespace qvl::ui {

QString HelpTopicFor(int context) {
  switch (context) {
    case kHelpMenus:
      return "main.htm";
    case kHelpAddEntry:
      return "entry.htm#add";
    case kHelpEditEntry:
      return "entry.htm#edit";
    case kHelpLocalOptions:
      return "local.htm";
    case kHelpPreferences:
      return "prefs.htm";
    case kHelpAbout:
      return "about.htm";
    default:
      return "qvl.htm";
  }
}

HelpWindow::HelpWindow(const QString& directory, QWidget* owner)
    : QWidget(owner, Qt::Window), directory_(directory), browser_(new QTextBrowser(this)) {
  setWindowTitle(QString(kAppTitle) + " Help");
  resize(560, 480);
  browser_->setSearchPaths({directory});
  browser_->setOpenExternalLinks(true);

  auto* contents = new QPushButton("&Contents", this);
  auto* back = new QPushButton("&Back", this);
  auto* forward = new QPushButton("&Forward", this);
  auto* close = new QPushButton("C&lose", this);
  connect(contents, &QPushButton::clicked, this, [this] { ShowTopic(HelpTopicFor(0)); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  // close() only hides the window, so it keeps its history for the next topic unless the owner
  // changes.
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // The availability signals report later changes, so the starting state is set by hand.
  back->setEnabled(false);
  forward->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {contents, back, forward}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
}

void HelpWindow::ShowTopic(const QString& topic) {
  // For entry.htm#add the file is entry.htm and the fragment is add; the check for the file on
  // disk must not see the fragment.
  const QString file = topic.section('#', 0, 0);
  const QString path = directory_ + "/" + file;
  if (!QFileInfo(path).isFile()) {
    browser_->setHtml(QString("<h2>Help is not installed</h2><p>The help topic <b>%1</b> was not found. "
                              "Installing the program with <tt>cmake --install</tt> puts the help "
                              "beside it.</p>")
                          .arg(path.toHtmlEscaped()));
    return;
  }
  QUrl url = QUrl::fromLocalFile(path);
  const QString anchor = topic.section('#', 1);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  browser_->setSource(url);
}

HelpViewer::HelpViewer(const QString& helpFile, QWidget* mainWindow)
    : QObject(mainWindow), directory_(QFileInfo(helpFile).absolutePath()), mainWindow_(mainWindow) {
  // Installed on the application, the filter sees the keys of dialogs and menus too.
  qApp->installEventFilter(this);
}

void HelpViewer::ShowTopic(const QString& topic, QWidget* from) {
  // A window owned by a modal dialog stays usable while the dialog is open.
  QWidget* owner = from != nullptr ? from->window() : mainWindow_;
  if (window_ && window_->parentWidget() != owner) {
    window_->close();
    window_->deleteLater();
    window_ = nullptr;
  }
  const bool placed = window_ != nullptr;
  if (!window_) window_ = new HelpWindow(directory_, owner);
  window_->ShowTopic(topic);
  // A window of its own is placed by the system at its corner: the first
  // time it opens over the window it was asked from.
  if (!placed && owner != nullptr) {
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(owner->frameGeometry().center());
    window_->move(frame.topLeft());
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

int HelpViewer::ContextForF1() const {
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    // With no item highlighted this is 0, and the general menu topic is used.
    const int context = OwnHelpContext(menu->activeAction());
    return context != 0 ? context : kHelpMenus;
  }
  QWidget* window = QApplication::activeModalWidget();
  if (window == nullptr) window = QApplication::activeWindow();
  if (window == nullptr || window == mainWindow_) return -1;
  if (window_ && window == window_.data()) return 0;
  // The focused control is asked first, since it may carry a closer context than its window; 0
  // from both still opens the contents page.
  const int context = HelpContextOf(QApplication::focusWidget());
  return context != 0 ? context : HelpContextOf(window);
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event) {
  const bool shortcut = event->type() == QEvent::ShortcutOverride;
  if (!shortcut && event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
    return QObject::eventFilter(watched, event);
  const int context = ContextForF1();
  if (context < 0) return QObject::eventFilter(watched, event);
  // Accepting the override keeps the key from any shortcut; the key press
  // that follows opens the topic.
  event->accept();
  // Passing the modal dialog makes it the owner of the help window; null falls back to the main
  // window.
  if (!shortcut) ShowContext(context, QApplication::activeModalWidget());
  return true;
}

}  // namespace qvl::ui
