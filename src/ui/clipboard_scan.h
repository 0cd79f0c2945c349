// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scan URLs from clipboard: every new web address in the clipboard's text
// becomes an entry after the selected one.
#include <QString>
#include <vector>

#include "project/project.h"
#include "ui/prompter.h"

class QWidget;

namespace qvl::ui {

// The clipboard's text, or a null string when it holds no text format.
QString ClipboardText();

// Adds the addresses of text (null: no text) to project and says so when
// there was no text or nothing new. Returns the indices of the new entries,
// in the order they were added.
std::vector<int> ScanTextIntoProject(QWidget* parent, const QString& text, TProject& project,
                                     Prompter& prompter);

}  // namespace qvl::ui
