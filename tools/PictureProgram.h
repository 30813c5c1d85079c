// vistrel-stat starts without Qt Gui: loading it and the libraries behind it
// (fonts, X11, EGL) costs more than counting a file of a few hundred
// megabytes. Commands that draw run as vistrel-stat-pictures, the same
// program with the drawing linked in.
#pragma once

#include <string>

// The drawing program: beside this executable (a build folder, a portable
// copy), else in ../libexec/vistrel/ from its folder (an installed copy).
std::string PictureProgramPath();

// Replaces this process with the drawing program, given the same arguments
// (argv as main received it). Returns only when that program cannot be
// started, with the reason told on standard error; the caller then fails.
void RunPictureProgram(char** argv);
