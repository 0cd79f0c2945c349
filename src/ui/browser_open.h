// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Showing a page or an address in a web browser: the desktop's handler
// (xdg-open) first, its exit status checked, then the browser of the
// preferences, then the desktop's registered browser. The window stays live
// while a program is being tried; when none could show the target, one
// message names every command tried and why it failed.
//
// Not QDesktopServices::openUrl: outside a sandbox it starts xdg-open
// detached and answers true once the process exists, so a desktop with no
// handler for the page (xdg-open's exit status 3 or 4) would look like a
// success and show nothing, and the next command would never be tried.
#include <string>

#include "platform/browser.h"
#include "ui/prompter.h"

class QWidget;

namespace qvl::ui {

// configured: the preferences' browser command (may be empty).
void OpenInBrowser(QWidget* parent, Prompter& prompter, ProgramStarter& starter, const std::string& target,
                   const std::string& configured);

}  // namespace qvl::ui
