// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home_pages.h"

#include "ui/browser_open.h"

namespace qvl::ui {

const char* HomePageAddress(HomePage page) {
  switch (page) {
    case HomePage::Program:
      return "http://www.example.com/quorvalen/";
    case HomePage::Company:
      return "http://www.example.com/";
  }
  // Reached only by a value outside the enumeration, since both cases return.
  return "";
}

void OpenHomePage(QWidget* parent, HomePage page, Prompter& prompter, ProgramStarter& starter,
                  const std::string& browser) {
  OpenInBrowser(parent, prompter, starter, HomePageAddress(page), browser);
}

}  // namespace qvl::ui
