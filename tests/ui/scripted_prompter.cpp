// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scripted_prompter.h"

#include <QWidget>

namespace qvl::testing_support {

namespace {
QString OwnerClass(const QWidget* parent) {
  return parent != nullptr && parent->isVisible() ? parent->metaObject()->className() : "";
}
}  // namespace

void ScriptedPrompter::Message(QWidget* parent, const QString&, const QString& text, MessageIcon icon) {
  messages.append(text);
  icons.append(icon);
  messageOwners.append(OwnerClass(parent));
}

Answer ScriptedPrompter::Ask(QWidget* parent, const QString& caption, const QString& text, Buttons buttons) {
  questions.append(text);
  questionCaptions.append(caption);
  questionOwners.append(OwnerClass(parent));
  if (answers_.empty()) {
    ++unexpected;
    return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
  }
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

QString ScriptedPrompter::NextFile(const char* kind) {
  choosers.append(kind);
  // An empty path is also what a cancelled chooser returns, so only the count tells the two apart.
  if (files_.empty()) {
    ++unexpected;
    return {};
  }
  QString path = files_.front();
  files_.pop_front();
  return path;
}

QString ScriptedPrompter::ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) {
  return NextFile("open");
}

QString ScriptedPrompter::ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) {
  return NextFile("save");
}

}  // namespace qvl::testing_support
