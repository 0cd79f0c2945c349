// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fields that never change what was typed: a number field keeps a value
// outside its range as typed, a text field takes any length, and OK asks
// FieldsFit, which names the first field its record cannot hold and why.
#include <QSpinBox>
#include <QString>

#include "ui/prompter.h"

class QLineEdit;
class QWidget;

namespace qvl::ui {

// A number field whose arrows keep to low..high; typing is not held to the
// range (a refused keystroke would change the number silently).
class RangeBox : public QSpinBox {
  Q_OBJECT

 public:
  RangeBox(int low, int high, int step);
  int Low() const { return low_; }
  int High() const { return high_; }
  // Empty when the text is a whole number from Low() to High().
  QString Problem() const;

 protected:
  void stepBy(int steps) override;
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool TextIsNumber() const;

  int low_;
  int high_;
};

// A one-line text field for a record field of maxBytes bytes of UTF-8.
QLineEdit* BoundedTextEdit(const char* name, int maxBytes);

// Why text does not fit a field of maxBytes bytes; empty when it does.
QString TextTooLong(const QString& text, int maxBytes);

// Looks at every enabled RangeBox and bounded text field of dialog in focus
// order; at the first that does not fit, says which and why, shows its tab
// and gives it the focus. True when all fit.
[[nodiscard]] bool FieldsFit(QWidget* dialog, Prompter& prompter);

// Says problem about field as FieldsFit does; for the dialogs' own checks.
void RefuseField(QWidget* dialog, Prompter& prompter, QWidget* field, const QString& problem);

}  // namespace qvl::ui
