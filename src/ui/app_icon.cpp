// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace qvl::ui {

QPixmap DrawAppIcon(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's content is undefined; without the fill the corners outside the rounded square
  // could show garbage.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // At size 16 the factor is 0.25, so the 60-unit square becomes 15 pixels wide.
  p.scale(size / 64.0, size / 64.0);  // drawn on the scalable icon's 64-unit grid
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#2a6fb0"));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
  p.setPen(QPen(Qt::white, 2.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(32, 26), 16, 16);
  p.drawEllipse(QPointF(32, 26), 7, 16);
  p.drawLine(QPointF(16, 26), QPointF(48, 26));
  QPainterPath tray;
  tray.moveTo(12, 46);
  for (const QPointF& point : {QPointF(20, 46), QPointF(24, 52), QPointF(40, 52), QPointF(44, 46),
                               QPointF(52, 46), QPointF(52, 56), QPointF(12, 56)}) {
    tray.lineTo(point);
  }
  tray.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#e8eef5"));
  p.drawPath(tray);
  // Drawn last because the arrow starts at y 30 and overlaps the globe, which reaches down to 42.
  p.setPen(QPen(QColor("#4cd26b"), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(32, 30), QPointF(32, 46));
  p.drawPolyline(QPolygonF({QPointF(25, 39), QPointF(32, 46), QPointF(39, 39)}));
  return pixmap;
}

QIcon AppIcon() {
  QIcon drawn;
  for (int size : {16, 24, 32, 48, 64, 128}) drawn.addPixmap(DrawAppIcon(size));
  return QIcon::fromTheme("quorvalen", drawn);
}

}  // namespace qvl::ui
