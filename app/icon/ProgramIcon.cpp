/*
 * Renders the painted icon into transparent pixmaps at the sizes and scale asked for.
 */
#include "ProgramIcon.h"

#include <QPainter>

#include "ProgramIconPainting.h"

QPixmap ProgramIconPixmap(int side, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(side, side) * devicePixelRatio);
  // With side 16 and ratio 2 the pixmap is 32 pixels wide, yet painting still spans 0 to 16.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  PaintProgramIcon(painter, side);
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128}) icon.addPixmap(ProgramIconPixmap(side));
  return icon;
}
