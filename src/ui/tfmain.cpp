#include "ui/tfmain.h"

#include "ui/app_title.h"

namespace qvl::ui {

TFMain::TFMain(Prompter& prompter, MainDialogs dialogs, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), dialogs_(std::move(dialogs)) {
  setWindowTitle(kAppTitle);
  resize(460, 316);
}

TFMain::~TFMain() = default;

}  // namespace qvl::ui
