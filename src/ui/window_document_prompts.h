// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document commands' questions, file choosers and status texts, asked
// through the window's prompter and shown in its status bar.
#include "project/project_document.h"
#include "ui/prompter.h"

class QLabel;
class QWidget;

namespace qvl::ui {

class WindowDocumentPrompts final : public DocumentPrompts {
 public:
  WindowDocumentPrompts(Prompter& prompter, QWidget* window, QLabel* status)
      : prompter_(prompter), window_(window), status_(status) {}

  void ShowStatus(DocumentStatus status) override;
  PromptAnswer AskSaveChanges() override;
  PromptAnswer AskOverwrite(const char* path) override;
  bool ChooseFileToOpen(const char* currentName, std::string& chosen) override;
  bool ChooseFileToSave(const char* currentName, std::string& chosen) override;
  void LoadFailed(const char* path, const char* reason) override;
  bool SaveFailed(const char* path, const char* reason) override;

 private:
  Prompter& prompter_;
  QWidget* window_;
  QLabel* status_;
};

}  // namespace qvl::ui
