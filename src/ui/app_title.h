// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's title: the application name, the caption of its message
// boxes and the start of the main window's caption.
namespace qvl::ui {

inline constexpr char kAppTitle[] = "Vix Quorvalen";

}  // namespace qvl::ui
