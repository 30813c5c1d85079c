// Where a window saved on other screens comes back: a monitor unplugged, a
// smaller screen or another scale factor must not leave it out of reach.
#pragma once

#include <QList>
#include <QRect>
#include <string>

#include "Settings.h"

class QWidget;

// The frame (outer place and size) to use for a saved frame, given the
// available areas of the screens, the primary one first. A frame that shows
// at least half of its area on those areas is kept as it is. Otherwise it is
// centred on the primary area (halving toward zero), its size first bounded
// by that area. No areas: the frame as it is.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& available);

// The settings in the file at path, for window: a saved size bounded by the
// largest screen (a hand-edited Width=999999 makes no window of gigabytes),
// the default place centred on the primary screen, and a place left on
// screens that are gone brought back by PlaceOnScreens.
TSettings LoadPlacedSettings(const std::string& path, const QWidget& window);

// Sizes, places and shows window as settings say: normal, minimised (State
// 1) or maximised (2).
void ShowAsSaved(QWidget& window, const TSettings& settings);

// Copies window's state into settings, and its size and place while it is
// neither minimised nor maximised, so that a normal place outlives those.
void StorePlacement(const QWidget& window, TSettings& settings);
