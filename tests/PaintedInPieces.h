// A picture painted tile by tile, as a view repaints only what was exposed:
// the tiles must join into the picture RenderGraph makes in one go.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include "GraphPainter.h"

// picture at size, painted in tiles of tile over an image first filled with
// fill, a colour the picture does not use, so that a tile left out shows.
inline QImage PaintedInPieces(const GraphPicture& picture, const QSize& size, const QSize& tile, const QColor& fill) {
  QImage pieces(size, QImage::Format_RGB32);
  pieces.fill(fill);
  QPainter painter(&pieces);
  for (int x = 0; x < size.width(); x += tile.width()) {
    for (int y = 0; y < size.height(); y += tile.height()) {
      PaintGraph(painter, picture, size.height(), QRect(QPoint(x, y), tile));
    }
  }
  painter.end();
  return pieces;
}
