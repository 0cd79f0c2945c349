// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "ui/field_checks.h"

namespace qvl::ui {

QLineEdit* TextEdit(const char* name, int maxLength) { return BoundedTextEdit(name, maxLength); }

RangeBox* NumberBox(const char* name, int low, int high, int step) {
  return Named(new RangeBox(low, high, step), name);
}

QPushButton* BrowseButton(const char* name) {
  auto* browse = Named(new QPushButton(">>"), name);
  browse->setMaximumWidth(browse->fontMetrics().horizontalAdvance(">>") + 24);
  return browse;
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel) {
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

void SetEnterButton(QDialog* dialog, QPushButton* button) {
  for (QPushButton* other : dialog->findChildren<QPushButton*>()) other->setAutoDefault(false);
  button->setAutoDefault(true);
  button->setDefault(true);
}

QGroupBox* CredentialsGroup(QLineEdit* user, QLineEdit* password) {
  auto* group = new QGroupBox("HTTP Authentification");
  auto* form = new QFormLayout(group);
  // Adding the rows makes both edits children of the group.
  form->addRow("Username:", user);
  form->addRow("Password:", password);
  return group;
}

}  // namespace qvl::ui
