// The drawing of the program's icon, shared by the window's icon and the
// icon files installed for the desktop (tools/make_icons.cpp), so that both
// show the same picture.
#pragma once

class QPainter;

// Paints the icon into the square (0, 0, side, side) of painter's device,
// which should be transparent there. Leaves the painter's state as it was.
void PaintProgramIcon(QPainter& painter, int side);
