// The files vistrel-stat counts: the command line's FILEs or the names of a
// --files0-from list, with folders walked under -r.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The caps of a names list: a name longer than a path can be (PATH_MAX
// less its NUL) names nothing, and more names than this would take
// gigabytes to hold; a list past either is refused, not read on.
inline constexpr std::size_t kMaxListedName = 4095;
inline constexpr std::size_t kMaxListedNames = std::size_t{1} << 22;

// Reads NUL-separated names from the file at from ("-" for standard input),
// as wc and du do, and appends them to names; a last name without a NUL
// counts too, empty names are kept (they fail to open, with their reason).
// False with the reason, and names unchanged, when the list cannot be read
// (a character device or a folder is refused unread) or passes a cap.
bool ReadNameList(const std::string& from, std::vector<std::string>& names, std::string& error);

// names with every folder replaced by the regular files under it, walked
// in byte order of their names, depth first. Symbolic links met inside a
// walk are left out; a name given is followed wherever it leads. Anything
// else given (a file, a device, a missing name) stays in place to be
// counted or refused. report receives each folder that cannot be read,
// with the reason; the walk goes on. With walked given, walked[i] tells
// whether the i-th name returned was reached by a walk rather than given:
// such a name must still be a regular file when it is opened (one replaced
// by a pipe meanwhile is refused, not waited on).
std::vector<std::string> WalkFolders(const std::vector<std::string>& names,
                                     const std::function<void(const std::string& path, const std::string& reason)>& report,
                                     std::vector<bool>* walked = nullptr);
