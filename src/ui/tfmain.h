#pragma once
// The main window: the open project as a list of entries under a
// description panel, with every command in the menus, the toolbar and the
// pop-up menus.
#include <QMainWindow>
#include <memory>

#include "ui/main_dialogs.h"
#include "ui/prompter.h"

namespace qvl::ui {

class TFMain : public QMainWindow {
  Q_OBJECT

 public:
  TFMain(Prompter& prompter, MainDialogs dialogs, QWidget* parent = nullptr);
  ~TFMain() override;

 private:
  Prompter& prompter_;
  MainDialogs dialogs_;
};

}  // namespace qvl::ui
