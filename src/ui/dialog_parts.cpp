// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace qvl::ui {

QLineEdit* TextEdit(const char* name, int maxLength) {
  auto* edit = Named(new QLineEdit, name);
  edit->setMaxLength(maxLength);
  return edit;
}

QSpinBox* NumberBox(const char* name, int low, int high, int step) {
  auto* box = Named(new QSpinBox, name);
  box->setRange(low, high);
  box->setSingleStep(step);
  return box;
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel) {
  auto* buttons = new QDialogButtonBox;
  ok->setDefault(true);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

QGroupBox* CredentialsGroup(QLineEdit* user, QLineEdit* password) {
  auto* group = new QGroupBox("HTTP Authentification");
  auto* form = new QFormLayout(group);
  form->addRow("Username:", user);
  form->addRow("Password:", password);
  return group;
}

}  // namespace qvl::ui
