// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help topics, installed beside the program, shown in a help window of
// the program's own; and the F1 key that opens the topic of the focused
// dialog or highlighted menu item.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace qvl::ui {

// The topic file of a help context, relative to the help file's directory;
// the contents page for 0 or a context without a topic of its own.
QString HelpTopicFor(int context);
inline constexpr char kHelpOnHelpTopic[] = "helphelp.htm";

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  HelpWindow(const QString& directory, QWidget* owner);
  // Opens topic (a file name, optionally with "#anchor").
  void ShowTopic(const QString& topic);
  QTextBrowser* Browser() const { return browser_; }

 private:
  QString directory_;
  QTextBrowser* browser_;
};

class HelpViewer : public QObject {
  Q_OBJECT

 public:
  // helpFile: the contents page; its directory holds the other topics.
  HelpViewer(const QString& helpFile, QWidget* mainWindow);

  void ShowContents(QWidget* from) { ShowTopic(HelpTopicFor(0), from); }
  void ShowHelpOnHelp(QWidget* from) { ShowTopic(kHelpOnHelpTopic, from); }
  void ShowContext(int context, QWidget* from) { ShowTopic(HelpTopicFor(context), from); }
  // The window, or null before help was first asked for.
  HelpWindow* Window() const { return window_; }

 protected:
  // F1 outside the main window (dialogs, open menus).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTopic(const QString& topic, QWidget* from);
  // The context F1 should open now, or -1 when the main window's own
  // shortcut takes the key.
  int ContextForF1() const;

  QString directory_;
  QWidget* mainWindow_;
  QPointer<HelpWindow> window_;
};

}  // namespace qvl::ui
