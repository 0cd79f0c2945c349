// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The publisher's two home pages, opened in the registered browser.
#include "platform/browser.h"
#include "ui/prompter.h"

class QWidget;

namespace qvl::ui {

enum class HomePage { Program, Company };

// The fixed addresses, in this one place.
const char* HomePageAddress(HomePage page);

// Opens page in the registered browser; says so when none could start.
void OpenHomePage(QWidget* parent, HomePage page, Prompter& prompter,
                  ProgramStarter& starter = SystemProgramStarter());

}  // namespace qvl::ui
