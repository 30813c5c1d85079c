// The entropy map strip while a value is pinned: how often the value occurs
// under each column, as a bar from the strip's foot, and the mark of the
// occurrence last found. Blocks are the map's (BlockGrid's rule).
#pragma once

#include <QString>
#include <cstdint>

#include "GraphPicture.h"

class QPainter;

// The pinned value's count in the map blocks that the offsets under strip
// column x touch, and how many blocks that is (0 outside the strip, without
// a pinned value or occurrences).
std::uint64_t OccurrencesAt(const GraphPicture& picture, int x, std::uint64_t& blocks);

// The readout over the strip while a value is pinned: "$41: 1,234 in this
// block", or "... in these 3 blocks" where a column spans more.
QString OccurrenceHoverText(int value, std::uint64_t count, std::uint64_t blocks);

// Paints, over the part area of the strip, the occurrences and the found
// mark; nothing without a pinned value. Coordinates as for PaintGraph.
void PaintOccurrences(QPainter& painter, const GraphPicture& picture, int height, const QRect& area);
