// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Prompter that answers from a script and records what it was asked, so a
// test can drive the window without a person.
#include <QString>
#include <QStringList>
#include <deque>

#include "ui/prompter.h"

namespace qvl::testing_support {

using ui::Answer;
using ui::Buttons;
using ui::MessageIcon;
using ui::Prompter;

class ScriptedPrompter final : public Prompter {
 public:
  // Answers for the next questions, in order; a question beyond the script
  // is recorded as unexpected and answered Cancel (No for yes/no).
  void QueueAnswer(Answer answer) { answers_.push_back(answer); }
  // Results of the next file choosers; "" cancels.
  void QueueFile(const QString& path) { files_.push_back(path); }

  void Message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) override;
  Answer Ask(QWidget* parent, const QString& caption, const QString& text, Buttons buttons) override;
  QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& current,
                         const QString& filter) override;
  QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& current,
                         const QString& filter) override;

  // What the window showed or asked, in order.
  QStringList messages;
  QList<MessageIcon> icons;
  QStringList messageOwners;  // the shown window each message was centred on: its class, or ""
  QStringList questions;
  QStringList questionCaptions;  // each question's caption
  QStringList questionOwners;    // the shown window it was centred on: its class, or ""
  QStringList choosers;          // "open" or "save" per file chooser shown
  int unexpected = 0;            // questions or choosers beyond the script

  bool ScriptUsed() const { return answers_.empty() && files_.empty(); }

 private:
  QString NextFile(const char* kind);

  std::deque<Answer> answers_;
  std::deque<QString> files_;
};

}  // namespace qvl::testing_support
