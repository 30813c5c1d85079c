// The program's icon: a small byte histogram in the graph's default colours.
// It is drawn rather than shipped as a picture so that it is sharp at every
// size and scale.
#pragma once

#include <QIcon>
#include <QPixmap>

// The icon as a square of side device-independent pixels, rendered for the
// given device pixel ratio.
QPixmap ProgramIconPixmap(int side, qreal devicePixelRatio = 1.0);

// The icon at the usual window and task-bar sizes.
QIcon ProgramIcon();
