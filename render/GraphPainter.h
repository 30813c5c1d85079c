// Paints a GraphPicture. Picture coordinates: x from 0 (left edge of value
// 0's bar) to GraphWidth, y from 0 (top) to the picture's height; bars stand
// on the bottom of the bars area, the ruler strip (when on) lies below it.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>

#include "GraphPicture.h"

class QPainter;

// The pixel height of the ruler's and the count axis' labels, and their
// font: a fixed pixel size and no subpixel smoothing, so that the same
// picture gives the same pixels on a screen and in a file.
inline constexpr int kLabelPixels = 10;
QFont RulerFont();

// Paints the part area of a picture height pixels high. The painter's
// coordinates must be picture coordinates (translate it for a scrolled
// view); only what lies in area is touched, and only the bars that cross it
// are drawn, so the cost follows the area, not the bar width.
void PaintGraph(QPainter& painter, const GraphPicture& picture, int height, const QRect& area);

// The picture's left part of the given size as an image; columns beyond the
// 256 bars show the Outside colour.
QImage RenderGraph(const GraphPicture& picture, const QSize& size);
