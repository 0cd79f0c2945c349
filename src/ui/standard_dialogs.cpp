#include "ui/main_dialogs.h"

namespace qvl::ui {

MainDialogs StandardDialogs() {
  MainDialogs dialogs;
  // Each dialog's file adds its function here as it lands.
  return dialogs;
}

}  // namespace qvl::ui
