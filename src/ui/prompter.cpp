// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace qvl::ui {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Stop:
      return QMessageBox::Critical;
  }
  // Reached only by a value outside the enum, which then gets the mildest icon.
  return QMessageBox::Information;
}

QString ChooseFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
                   const QString& current, const QString& filter) {
  // Where the current file lies, else the home directory: never the
  // directory the program happened to be started from.
  const QFileInfo info(current);
  const QString start = !current.isEmpty() && info.isAbsolute() ? info.absolutePath() : QDir::homePath();
  QFileDialog dialog(parent, title, start, filter);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Only a project file gets its suffix added: a browser or a certificate
  // file typed without one is meant as typed.
  if (filter.contains("*.QVL", Qt::CaseInsensitive)) dialog.setDefaultSuffix("QVL");
  // The caller asks its own overwrite question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (!current.isEmpty() && info.isAbsolute()) dialog.selectFile(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

void BoxPrompter::Message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, parent);
  box.exec();
}

Answer BoxPrompter::Ask(QWidget* parent, const QString& caption, const QString& text, Buttons buttons) {
  QMessageBox::StandardButtons offered = QMessageBox::Yes | QMessageBox::No;
  if (buttons == Buttons::YesNoCancel) offered |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, caption, text, offered, parent);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape or closing the window counts as pressing this button, so a box without Cancel answers
  // No when it is dismissed.
  box.setEscapeButton(buttons == Buttons::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
  }
}

QString BoxPrompter::ChooseOpenFile(QWidget* parent, const QString& title, const QString& current,
                                    const QString& filter) {
  return ChooseFile(parent, QFileDialog::AcceptOpen, title, current, filter);
}

QString BoxPrompter::ChooseSaveFile(QWidget* parent, const QString& title, const QString& current,
                                    const QString& filter) {
  return ChooseFile(parent, QFileDialog::AcceptSave, title, current, filter);
}

}  // namespace qvl::ui
