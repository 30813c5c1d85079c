// The entropy map strip: which offsets each column of the strip stands for,
// their entropy, and the strip's painting.
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

#include "CountFile.h"
#include "GraphPicture.h"

class QPainter;

// The offsets under one column of the strip and their entropy.
struct MapSpan {
  std::uint64_t Begin = 0;  // first offset
  std::uint64_t End = 0;    // one past the last offset; Begin == End when none
  // The mean entropy of the map blocks the offsets touch, in bits per byte;
  // negative when the map has no block there.
  double Entropy = -1;

  bool Empty() const { return Begin >= End; }
  friend bool operator==(const MapSpan&, const MapSpan&) = default;
};

// The offsets under strip column x (0 .. GraphWidth - 1) of the picture's
// map. The map's length is spread evenly over the columns: column x holds
// [x * Length / width, (x + 1) * Length / width); when there are fewer bytes
// than columns, each column holds at least the one byte where it starts.
// Empty outside the strip's columns or for an empty map.
MapSpan MapSpanAt(const GraphPicture& picture, int x);

// The offsets from column a to column b, both included, in either order:
// what a drag across the strip selects. Columns are clamped to the strip.
MapSpan MapSpanBetween(const GraphPicture& picture, int a, int b);

// The colour of a column of entropy e (0..8) on the viridis scale: dark
// purple for none, through blue and green, to yellow for 8 bits per byte;
// lighter for every step up, so it reads without colour vision too.
QColor EntropyColor(double e);

// The offsets labelled under the strip: the start, each quarter and the end
// of the map, at picture column X, in hexadecimal ("0x1F400").
struct MapOffsetLabel {
  int X = 0;
  std::uint64_t Offset = 0;
  QString Text;
};
std::array<MapOffsetLabel, 5> MapOffsetLabels(const GraphPicture& picture);

// Where the strip's colour bar stands (see MapLegend), the labels "0" and
// "8 bits" with it; empty without MapLegend, without a map or without room.
QRect MapLegendRect(const GraphPicture& picture, int height);

// Paints the part area of the strip and its offset labels of a picture
// height pixels high; coordinates as for PaintGraph.
void PaintMapStrip(QPainter& painter, const GraphPicture& picture, int height, const QRect& area);

// The entropy map a count recorded, as the strip draws it.
EntropyMapData MapOf(const CountResult& counted);
