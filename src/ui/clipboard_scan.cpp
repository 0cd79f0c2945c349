// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard_scan.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStringList>

#include "project/text_addresses.h"
#include "ui/app_title.h"

namespace qvl::ui {

QString ClipboardText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return {};
  return data->text();
}

std::vector<int> ScanTextIntoProject(QWidget* parent, const QString& text, TProject& project,
                                     Prompter& prompter) {
  if (text.isNull()) {
    prompter.Message(parent, kAppTitle, "The clipboard holds no text.", MessageIcon::Information);
    return {};
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QByteArray bytes = text.toUtf8();
  const TextAddresses found =
      AddAddressesFromText(project, std::string_view(bytes.constData(), bytes.size()));
  QApplication::restoreOverrideCursor();
  QStringList notes;
  if (found.leftOut > 0) {
    notes << QString(
                 "The project is full: %L1 new addresses could not be added (%L2 were). "
                 "Delete entries or start another project for the rest.")
                 .arg(found.leftOut)
                 .arg(found.added.size());
  }
  if (found.tooLong > 0) {
    notes << QString("%L1 addresses were longer than an entry holds (254 characters) and were skipped.")
                 .arg(found.tooLong);
  }
  if (!notes.isEmpty()) {
    prompter.Message(parent, kAppTitle, notes.join("\n\n"), MessageIcon::Exclamation);
  } else if (found.added.empty()) {
    prompter.Message(parent, kAppTitle,
                     "No new address beginning with http:// or https:// was found on the clipboard.",
                     MessageIcon::Information);
  }
  return found.added;
}

}  // namespace qvl::ui
