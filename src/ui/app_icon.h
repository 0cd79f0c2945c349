// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon, drawn so that it needs no image plugin: a globe above
// an arrow into a tray, as in the installed scalable icon.
#include <QIcon>
#include <QPixmap>

namespace qvl::ui {

QPixmap DrawAppIcon(int size);
// The desktop theme's icon when installed, else the drawn one.
QIcon AppIcon();

}  // namespace qvl::ui
