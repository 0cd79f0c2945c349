// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces every dialog of the program is built from: controls carrying the
// design's names (tests and help find them by name) and the OK/Cancel row.
#include <QString>

class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace qvl::ui {

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLineEdit* TextEdit(const char* name, int maxLength);
QSpinBox* NumberBox(const char* name, int low, int high, int step = 1);

// The "HTTP Authentification" group of the entry and preferences dialogs.
QGroupBox* CredentialsGroup(QLineEdit* user, QLineEdit* password);

// ok is the default button; cancel rejects dialog. What ok does is the
// dialog's own (accept, or a check first).
QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel);

}  // namespace qvl::ui
