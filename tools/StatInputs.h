// The files vistrel-stat counts: the command line's FILEs or the names of a
// --files0-from list, with folders walked under -r.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Reads NUL-separated names from the file at from ("-" for standard input),
// as wc and du do; a last name without a NUL counts too, empty names are
// kept (they fail to open, with their reason). False with the reason when
// the list cannot be read.
bool ReadNameList(const std::string& from, std::vector<std::string>& names, std::string& error);

// names with every folder replaced by the regular files under it, walked
// in byte order of their names, depth first. Symbolic links met inside a
// walk are left out; a name given is followed wherever it leads. Anything
// else given (a file, a device, a missing name) stays in place to be
// counted or refused. report receives each folder that cannot be read,
// with the reason; the walk goes on.
std::vector<std::string> WalkFolders(const std::vector<std::string>& names,
                                     const std::function<void(const std::string& path, const std::string& reason)>& report);
