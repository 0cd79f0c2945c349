// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs the main window opens, as replaceable functions: the program
// passes StandardDialogs(), tests pass scripted ones. A command whose
// dialog is missing (an empty function) is shown disabled.
#include <functional>

#include "project/entry.h"
#include "project/preferences.h"
#include "project/project.h"

class QWidget;

namespace qvl::ui {

class TFMain;

enum class EntryDialogKind { Add, Edit };

struct MainDialogs {
  // Edits work in place; true on OK.
  std::function<bool(QWidget* parent, TEntry& work, EntryDialogKind kind)> entry;
  // Edits the project's local options in place; true on OK.
  std::function<bool(QWidget* parent, TProject& project)> localOptions;
  // Edits prefs in place; true on OK (the window then writes the file).
  std::function<bool(QWidget* parent, TPreferences& prefs)> preferences;
  // Lists the stored pages of the open project.
  std::function<void(QWidget* parent, const TProject& project, const char* projectFile,
                     const TPreferences& prefs)>
      quickView;
  // Adds the addresses found on the clipboard through the window.
  std::function<void(TFMain& window)> scanClipboard;
  // The about box, modal.
  std::function<void(QWidget* parent)> about;
};

// The program's own dialogs (standard_dialogs.cpp names one per dialog).
MainDialogs StandardDialogs();

}  // namespace qvl::ui
