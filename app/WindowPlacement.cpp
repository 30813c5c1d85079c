/*
 * Keeps a window frame that is still sufficiently visible, and otherwise shrinks it to fit and
 * centres it on the first screen.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

// Widened before multiplying, so that large sides cannot overflow int.
std::int64_t Area(const QRect& r) {
  return r.isEmpty() ? 0 : static_cast<std::int64_t>(r.width()) * r.height();
}

}  // namespace

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& available) {
  if (available.isEmpty()) return frame;
  // Screens do not overlap, so the shares add up.
  std::int64_t shown = 0;
  for (const QRect& area : available) shown += Area(frame.intersected(area));
  // Exactly half is enough: an 800 x 600 frame with 400 columns on screen stays.
  if (2 * shown >= Area(frame) && !frame.isEmpty()) return frame;

  const QRect& primary = available.first();
  const int width = std::min(frame.width(), primary.width());
  const int height = std::min(frame.height(), primary.height());
  return {primary.x() + (primary.width() - width) / 2, primary.y() + (primary.height() - height) / 2, width, height};
}
