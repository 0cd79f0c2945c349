// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The publisher's two home pages, opened in the registered browser.
#include <string>

#include "platform/browser.h"
#include "ui/prompter.h"

class QWidget;

namespace qvl::ui {

enum class HomePage { Program, Company };

// The fixed addresses, in this one place.
const char* HomePageAddress(HomePage page);

// Opens page as every page is opened (OpenInBrowser); browser is the
// preferences' command.
void OpenHomePage(QWidget* parent, HomePage page, Prompter& prompter,
                  ProgramStarter& starter = SystemProgramStarter(), const std::string& browser = {});

}  // namespace qvl::ui
