// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help_context.h"

#include <QVariant>
#include <QWidget>

namespace qvl::ui {

namespace {
constexpr char kProperty[] = "qvlHelpContext";
}

void SetHelpContext(QObject* target, int context) { target->setProperty(kProperty, context); }

int OwnHelpContext(const QObject* object) {
  if (object == nullptr) return 0;
  const QVariant value = object->property(kProperty);
  return value.isValid() ? value.toInt() : 0;
}

int HelpContextOf(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    // Zero counts as no context, so the search goes on to the parent.
    if (const int context = OwnHelpContext(widget)) return context;
  }
  return 0;
}

}  // namespace qvl::ui
