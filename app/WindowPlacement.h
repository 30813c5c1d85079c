// Where a window saved on other screens comes back: a monitor unplugged, a
// smaller screen or another scale factor must not leave it out of reach.
#pragma once

#include <QList>
#include <QRect>

// The frame (outer place and size) to use for a saved frame, given the
// available areas of the screens, the primary one first. A frame that shows
// at least half of its area on those areas is kept as it is. Otherwise it is
// centred on the primary area (halving toward zero), its size first bounded
// by that area. No areas: the frame as it is.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& available);
