// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home_pages.h"

#include "project/preferences.h"

namespace qvl::ui {

const char* HomePageAddress(HomePage page) {
  switch (page) {
    case HomePage::Program:
      return "http://www.example.com/quorvalen/";
    case HomePage::Company:
      return "http://www.example.com/";
  }
  return "";
}

void OpenHomePage(QWidget* parent, HomePage page, Prompter& prompter, ProgramStarter& starter) {
  if (LaunchWithRegisteredBrowser(HomePageAddress(page), starter)) return;
  prompter.Message(parent, "Home Page",
                   QString("No web browser could be started for %1.").arg(HomePageAddress(page)),
                   MessageIcon::Information);
}

}  // namespace qvl::ui
