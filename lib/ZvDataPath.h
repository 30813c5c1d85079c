// Where the program finds the data it ships with: the stored tables and the
// user documents.
//
// A build folder or a portable copy keeps them beside the executable, as
// ever. An installed program keeps them in the share folders of its
// installation prefix, found relative to the executable (bin/../share/...),
// so that a copy installed under any prefix works without environment
// variables. The folder beside the executable always wins, so a build folder
// never picks up the data of an installed copy.
#pragma once

#include <string>

#include "ZvFile.h"

// The folder of stored tables, with a trailing '/': "Generated/" beside the
// executable when that is a folder, else "../share/vistrel/Generated/" from
// the executable's folder when that is one, else the one beside the
// executable (a folder that does not exist: no tables). exeFolder ends in
// '/'; the result is lexically normalised (no "..").
std::string TableFolder(const std::string& exeFolder = ExecutableFolder());

// The path of the user document name ("readme.txt", "changelog.txt"):
// beside the executable when it is a file there, else in
// "../share/vistrel/" from the executable's folder when it is a file there
// (an installation, whose doc folder links to it), else in
// "../share/doc/vistrel/" when it is a file there, else the path beside the
// executable. Normalised as TableFolder.
std::string DocumentPath(const std::string& name, const std::string& exeFolder = ExecutableFolder());
