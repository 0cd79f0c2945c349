// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Help contexts of the program's windows and menu items: F1 opens the topic
// of the focused window's or the highlighted item's context.
class QObject;
class QWidget;

namespace qvl::ui {

inline constexpr int kHelpMenus = 10;  // the menus and the quick view
inline constexpr int kHelpAddEntry = 1201;
inline constexpr int kHelpEditEntry = 1202;
inline constexpr int kHelpLocalOptions = 1206;
inline constexpr int kHelpPreferences = 1300;
inline constexpr int kHelpAbout = 1401;

// For a window (dialog) or a menu action.
void SetHelpContext(QObject* target, int context);
// The context of object itself; 0 when it has none.
int OwnHelpContext(const QObject* object);
// The context of widget or of its nearest parent that has one; 0 when none.
int HelpContextOf(const QWidget* widget);

}  // namespace qvl::ui
