// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_document_prompts.h"

#include <QFile>
#include <QLabel>

#include "ui/app_title.h"

namespace qvl::ui {

namespace {

// Cancel leaves the switch for the final return, so any value other than Yes or No also counts as
// Cancel.
PromptAnswer DocumentAnswer(Answer answer) {
  switch (answer) {
    case Answer::Yes:
      return PromptAnswer::Yes;
    case Answer::No:
      return PromptAnswer::No;
    case Answer::Cancel:
      break;
  }
  return PromptAnswer::Cancel;
}

// Qt separates the entries of a file filter by ";;".
QString Filter() { return QString(kProjectFilter) + ";;All files (*)"; }

// An empty path means nothing was chosen; chosen then keeps its former value.
bool Chosen(const QString& path, std::string& chosen) {
  if (path.isEmpty()) return false;
  chosen = QFile::encodeName(path).toStdString();
  return true;
}

}  // namespace

void WindowDocumentPrompts::ShowStatus(DocumentStatus status) {
  status_->setText(DocumentStatusText(status));
}

PromptAnswer WindowDocumentPrompts::AskSaveChanges() {
  return DocumentAnswer(prompter_.Ask(window_, kAppTitle, kSaveChangesQuestion, Buttons::YesNoCancel));
}

PromptAnswer WindowDocumentPrompts::AskOverwrite(const char* path) {
  // The path is inserted as plain text, so a "%" in a file name is not read as a format.
  const QString text = QString(kOverwriteQuestion).replace("%s", QFile::decodeName(path));
  return DocumentAnswer(prompter_.Ask(window_, kAppTitle, text, Buttons::YesNoCancel));
}

bool WindowDocumentPrompts::ChooseFileToOpen(const char* currentName, std::string& chosen) {
  return Chosen(prompter_.ChooseOpenFile(window_, kOpenTitle, QFile::decodeName(currentName), Filter()),
                chosen);
}

bool WindowDocumentPrompts::ChooseFileToSave(const char* currentName, std::string& chosen) {
  return Chosen(prompter_.ChooseSaveFile(window_, kSaveAsTitle, QFile::decodeName(currentName), Filter()),
                chosen);
}

void WindowDocumentPrompts::LoadFailed(const char* path, const char* reason) {
  prompter_.Message(
      window_, kAppTitle,
      QString("%1 cannot be opened: %2.").arg(QFile::decodeName(path), QString::fromUtf8(reason)),
      MessageIcon::Stop);
}

bool WindowDocumentPrompts::SaveFailed(const char* path, const char* reason) {
  const QString text = QString("The project could not be saved as %1: %2.\n\nSave it under another name?")
                           .arg(QFile::decodeName(path), QString::fromUtf8(reason));
  return prompter_.Ask(window_, kAppTitle, text, Buttons::YesNo) == Answer::Yes;
}

}  // namespace qvl::ui
