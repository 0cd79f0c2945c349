// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard_scan.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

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
  std::vector<int> added = AddAddressesFromText(project, std::string_view(bytes.constData(), bytes.size()));
  QApplication::restoreOverrideCursor();
  if (added.empty()) {
    prompter.Message(parent, kAppTitle, "No new address beginning with http:// was found on the clipboard.",
                     MessageIcon::Information);
  }
  return added;
}

}  // namespace qvl::ui
