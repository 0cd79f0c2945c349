// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the desktop program asks or tells the user in a modal box goes
// through one Prompter, so that tests can answer in place of a person.
#include <QString>

class QWidget;

namespace qvl::ui {

enum class MessageIcon { Information, Exclamation, Stop };
enum class Buttons { YesNo, YesNoCancel };
enum class Answer { Yes, No, Cancel };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A notice with an OK button.
  virtual void Message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) = 0;
  // A question with the question icon. Closing the box counts as the last
  // button's answer (No, or Cancel when offered).
  virtual Answer Ask(QWidget* parent, const QString& caption, const QString& text, Buttons buttons) = 0;
  // The open and save file choosers, starting at current (may be empty).
  // Empty when the user cancels. Choosing an existing file to save asks no
  // question here: the caller asks its own.
  virtual QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& current,
                                 const QString& filter) = 0;
  virtual QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& current,
                                 const QString& filter) = 0;
};

// The real boxes and file dialogs.
class BoxPrompter final : public Prompter {
 public:
  void Message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) override;
  Answer Ask(QWidget* parent, const QString& caption, const QString& text, Buttons buttons) override;
  QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& current,
                         const QString& filter) override;
  QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& current,
                         const QString& filter) override;
};

}  // namespace qvl::ui
