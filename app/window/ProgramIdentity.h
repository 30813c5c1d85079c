// The names the desktop knows the program by.
#pragma once

#include <QString>

// Gives the application the name "vistrel", which X11 shows as the window's
// class (WM_CLASS) and which stays the same from version to version, so that
// window rules and task bar grouping keep working; sets the desktop entry's
// id, so that docks match the window to its entry (the Wayland app id).
// Captions are the window's own business and keep the version.
void SetProgramIdentity();
