/*
 * Carries a window's place from the settings to the screen and back. LoadPlacedSettings reads and
 * corrects it, ShowAsSaved applies it, and StorePlacement records it again.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace {

// Multiplied in 64 bits, as two int sides can overflow an int: 65536 x 65536 is 2^32. Rectangles
// that do not meet intersect to an empty one, which adds 0.
std::int64_t Area(const QRect& r) {
  return r.isEmpty() ? 0 : static_cast<std::int64_t>(r.width()) * r.height();
}

}  // namespace

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& available) {
  if (available.isEmpty()) return frame;
  // Screens do not overlap, so the shares add up.
  std::int64_t shown = 0;
  for (const QRect& area : available) shown += Area(frame.intersected(area));
  // A 1000 x 800 frame with 500 columns showing stays (2 * 400000 >= 800000); with 499 it moves.
  // An empty frame would pass as 0 >= 0, hence the second test.
  if (2 * shown >= Area(frame) && !frame.isEmpty()) return frame;

  const QRect& primary = available.first();
  const int width = std::min(frame.width(), primary.width());
  const int height = std::min(frame.height(), primary.height());
  return {primary.x() + (primary.width() - width) / 2, primary.y() + (primary.height() - height) / 2, width, height};
}

TSettings LoadPlacedSettings(const std::string& path, const QWidget& window) {
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QSize screen = primary ? primary->size() : QSize(1280, 1024);
  QList<QRect> available;
  QSize largest = window.minimumSize();
  for (const QScreen* each : QGuiApplication::screens()) {
    available << each->availableGeometry();
    // Takes the larger of each side separately: 1920 x 1200 and 2560 x 1080 give 2560 x 1200.
    largest = largest.expandedTo(each->availableGeometry().size());
  }
  if (available.isEmpty()) largest = largest.expandedTo(screen);
  TSettings settings = LoadSettings(path, screen.width(), screen.height(),
                                    {window.minimumWidth(), window.minimumHeight(), largest.width(), largest.height()});
  // Width and Height are the window's size inside its frame, Left and Top the
  // frame's position: what the window reports at close, so a placement comes
  // back unchanged.
  const QRect placed = PlaceOnScreens(QRect(settings.Left, settings.Top, settings.Width, settings.Height), available);
  settings.Left = placed.x();
  settings.Top = placed.y();
  settings.Width = placed.width();
  settings.Height = placed.height();
  return settings;
}

void ShowAsSaved(QWidget& window, const TSettings& settings) {
  // Size and place are set before the state, so that a minimised or maximised window has a normal
  // geometry to return to.
  window.resize(settings.Width, settings.Height);
  window.move(settings.Left, settings.Top);
  switch (settings.State) {
    case 1: window.showMinimized(); break;
    case 2: window.showMaximized(); break;
    default: window.show(); break;
  }
}

void StorePlacement(const QWidget& window, TSettings& settings) {
  const Qt::WindowStates state = window.windowState();
  // Minimised wins when both flags are set, so a maximised window closed while minimised is stored
  // as 1.
  settings.State = state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0;
  if (settings.State == 0) {
    settings.Left = window.x();
    settings.Top = window.y();
    settings.Width = window.width();
    settings.Height = window.height();
  }
}
