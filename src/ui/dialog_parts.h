// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces every dialog of the program is built from: controls carrying the
// design's names (tests and help find them by name), the OK/Cancel row and
// the keys every dialog answers to.
#include <QString>

class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qvl::ui {

class RangeBox;

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// A text field for a record field of maxLength bytes, refused on OK when
// longer (FieldsFit) instead of cut while typing.
QLineEdit* TextEdit(const char* name, int maxLength);
// A number field whose arrows keep to low..high (FieldsFit refuses a typed
// value outside).
RangeBox* NumberBox(const char* name, int low, int high, int step = 1);
// A small ">>" button that opens a file chooser, leaving the path its room.
QPushButton* BrowseButton(const char* name);

// The "HTTP Authentification" group of the entry and preferences dialogs.
QGroupBox* CredentialsGroup(QLineEdit* user, QLineEdit* password);

// ok and cancel in a button box with their standard roles; cancel rejects
// dialog. What ok does is the dialog's own (accept, or a check first).
// Call SetEnterButton once the box is in the dialog's layout.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel);

// Enter presses button whatever has the focus (a multi-line field keeps
// its own Enter), and Esc rejects: no other button of dialog takes Enter
// for itself when it has the focus. Call it when every button belongs to
// the dialog, so that the default is the dialog's own.
void SetEnterButton(QDialog* dialog, QPushButton* button);

}  // namespace qvl::ui
