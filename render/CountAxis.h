// The count axis the window shows beside the bars: a tick and a count at
// round counts of the picture's scale (CountAxisTicks), and the scale's
// name along it, so that heights read as counts on every scale.
#pragma once

#include <QRect>
#include <QString>

#include "GraphPicture.h"

class QPainter;

// The axis' width in pixels: the ticks, labels up to "500M" and the title.
inline constexpr int kCountAxisWidth = 50;

// The scale's name as the Scale menu gives it ("Linear", "Square Root",
// "Logarithmic").
QString ScaleName(GraphScale scale);

// The axis title: "Count, " and the scale's name.
QString CountAxisTitle(const GraphPicture& picture);

// Paints the axis into axis (its left edge against the bars' right end, its
// top the bars' top, at least barsHeight high) in the picture's Outside
// colour, with ink of the bars' even colour.
void PaintCountAxis(QPainter& painter, const GraphPicture& picture, int barsHeight, const QRect& axis);
