// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words and the panel text the main window shows for a project.
#include <QString>

#include "project/entry.h"
#include "project/project.h"

namespace qvl::ui {

QString YesNoWord(bool yes);
// How the storage mode lays out the copy (modes beyond the last count as it).
QString StorageModeText(TStorageMode mode);
// The description panel: description (or a hint to set one), base
// directory, storage mode and whether e-mail addresses are collected.
QString DescriptionPanelText(const TProject& project);

}  // namespace qvl::ui
