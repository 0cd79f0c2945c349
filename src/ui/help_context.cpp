#include "ui/help_context.h"

#include <QVariant>
#include <QWidget>

namespace qvl::ui {

namespace {
constexpr char kProperty[] = "qvlHelpContext";
}

void SetHelpContext(QWidget* window, int context) { window->setProperty(kProperty, context); }

int HelpContextOf(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QVariant value = widget->property(kProperty);
    if (value.isValid() && value.toInt() != 0) return value.toInt();
  }
  return 0;
}

}  // namespace qvl::ui
