/*
 * Encodes a picture in memory, PNG from a finished raster image and SVG by sending the painting
 * calls to a generator.
 */
#include "GraphFile.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "GraphPainter.h"

QByteArray GraphPng(const GraphPicture& picture, const QSize& size) {
  const QImage image = RenderGraph(picture, size);
  QByteArray bytes;
  if (image.isNull()) return bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed save may leave part of a file behind; clearing it makes failure look the same as an
  // empty size.
  if (!image.save(&buffer, "PNG")) bytes.clear();
  return bytes;
}

QByteArray GraphSvg(const GraphPicture& picture, const QSize& size) {
  QByteArray bytes;
  if (size.isEmpty()) return bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  // A view box equal to the size makes one drawing unit one picture pixel.
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setTitle(QStringLiteral("Byte histogram"));
  {
    // The painter must end before the document is complete.
    QPainter painter(&generator);
    PaintGraph(painter, picture, size.height(), QRect(QPoint(0, 0), size));
  }
  return bytes;
}

bool IsSvgName(const QString& fileName) { return fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive); }
