// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/description_text.h"

namespace qvl::ui {

QString YesNoWord(bool yes) { return yes ? "Yes" : "No"; }

QString StorageModeText(TStorageMode mode) {
  switch (mode) {
    case TStorageMode::smSingle:
      return "one directory for the whole project";
    case TStorageMode::smShort:
      return "one directory per site";
    default:
      return "one directory per site and path";
  }
}

QString DescriptionPanelText(const TProject& project) {
  const QString description = project.Description[0] != '\0'
                                  ? QString::fromLocal8Bit(project.Description)
                                  : QString("(No description: click here to set the local options)");
  // All four values go into one arg() call, which replaces the markers in a single pass: a
  // description holding %2 stays as typed, where chained calls would put the base directory there.
  return QString("%1\nBase directory: %2\nStorage: %3.  Collect e-mail addresses: %4")
      .arg(description, QString::fromLocal8Bit(project.BaseDir), StorageModeText(project.StorageMode),
           YesNoWord(project.ExtractEmail != 0));
}

}  // namespace qvl::ui
