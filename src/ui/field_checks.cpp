// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/field_checks.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <climits>

#include "ui/app_title.h"

namespace qvl::ui {

namespace {

constexpr char kMaxBytesProperty[] = "qvlMaxBytes";

// The label the form gave field, without its "&" and ":"; the object name
// when it has none.
QString FieldName(QWidget* dialog, QWidget* field) {
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->buddy() != field) continue;
    QString name = label->text().remove('&').trimmed();
    while (name.endsWith(':')) name.chop(1);
    return name;
  }
  return field->accessibleName().isEmpty() ? field->objectName() : field->accessibleName();
}

// Brings the tab that holds field to the front.
void ShowTabOf(QWidget* field) {
  for (QWidget* page = field; page != nullptr; page = page->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (stack == nullptr) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(page);
  }
}

QString ProblemOf(QWidget* widget) {
  if (auto* box = qobject_cast<RangeBox*>(widget)) return box->Problem();
  auto* edit = qobject_cast<QLineEdit*>(widget);
  const QVariant maxBytes = widget->property(kMaxBytesProperty);
  if (edit == nullptr || !maxBytes.isValid()) return {};
  return TextTooLong(edit->text(), maxBytes.toInt());
}

}  // namespace

RangeBox::RangeBox(int low, int high, int step) : low_(low), high_(high) {
  // Wide enough that no typed number is cut while it is typed.
  setRange(INT_MIN + 1, INT_MAX);
  setSingleStep(step);
  setValue(std::clamp(0, low, high));
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

bool RangeBox::TextIsNumber() const {
  bool ok = false;
  static_cast<void>(cleanText().toInt(&ok));
  return ok;
}

QString RangeBox::Problem() const {
  const QString text = cleanText();
  if (text.isEmpty()) return QString("needs a number from %1 to %2.").arg(low_).arg(high_);
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok) return QString("\"%1\" is not a whole number.").arg(text);
  if (number < low_ || number > high_) {
    return QString("%1 cannot be used: the number must be from %2 to %3.").arg(number).arg(low_).arg(high_);
  }
  return {};
}

void RangeBox::stepBy(int steps) {
  const long long next = static_cast<long long>(value()) + static_cast<long long>(steps) * singleStep();
  setValue(static_cast<int>(std::clamp<long long>(next, low_, high_)));
  selectAll();
}

QAbstractSpinBox::StepEnabled RangeBox::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (isReadOnly()) return enabled;
  if (value() < high_) enabled |= StepUpEnabled;
  if (value() > low_) enabled |= StepDownEnabled;
  return enabled;
}

void RangeBox::keyPressEvent(QKeyEvent* event) {
  // Enter with a text that is no number goes to the dialog as typed, so
  // that OK names the field instead of the box putting the old value back.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !TextIsNumber()) {
    event->ignore();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

void RangeBox::focusOutEvent(QFocusEvent* event) {
  // Leaving the field keeps what was typed, even an empty or half number.
  const QString typed = lineEdit()->text();
  const bool number = TextIsNumber();
  QSpinBox::focusOutEvent(event);
  if (!number) lineEdit()->setText(typed);
}

QLineEdit* BoundedTextEdit(const char* name, int maxBytes) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setProperty(kMaxBytesProperty, maxBytes);
  return edit;
}

QString TextTooLong(const QString& text, int maxBytes) {
  const qsizetype bytes = text.toUtf8().size();
  if (bytes <= maxBytes) return {};
  if (bytes == text.size()) {
    return QString("the text is %1 characters long; at most %2 fit.").arg(bytes).arg(maxBytes);
  }
  return QString("the text takes %1 bytes; at most %2 fit (a letter outside ASCII takes two or more).")
      .arg(bytes)
      .arg(maxBytes);
}

void RefuseField(QWidget* dialog, Prompter& prompter, QWidget* field, const QString& problem) {
  ShowTabOf(field);
  prompter.Message(dialog, kAppTitle, QString("%1: %2").arg(FieldName(dialog, field), problem),
                   MessageIcon::Exclamation);
  field->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  if (auto* box = qobject_cast<QAbstractSpinBox*>(field)) box->selectAll();
}

bool FieldsFit(QWidget* dialog, Prompter& prompter) {
  // The focus chain holds the fields of hidden tabs too, in the order the
  // user meets them.
  for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog; widget = widget->nextInFocusChain()) {
    if (!widget->isEnabled()) continue;
    const QString problem = ProblemOf(widget);
    if (problem.isEmpty()) continue;
    RefuseField(dialog, prompter, widget, problem);
    return false;
  }
  return true;
}

}  // namespace qvl::ui
