// What a path names, as far as counting goes: something with a size that
// can be read at any offset (a regular file, a block device), a stream that
// is read once from start to end (a pipe, a socket, a terminal, standard
// input), or something that is not counted.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

enum class InputKind {
  Sized,       // regular file or block device: ranges, maps and threads
  Stream,      // "-", a FIFO (also /dev/stdin of a pipe, <(command)), a socket, a terminal
  Directory,
  CharDevice,  // /dev/zero, /dev/urandom, ...: no end to count
  Missing,     // or not reachable: Error says why
  Other,
};

struct InputInfo {
  InputKind Kind = InputKind::Other;
  int Error = 0;  // errno when Missing
};

// Follows symbolic links. Does not open pipes, so a writer waiting on one is
// not disturbed.
InputInfo InspectInput(const std::string& path);

// The size of an open regular file (st_size) or block device (asked of the
// device); nullopt for anything else or when the device does not say.
std::optional<std::uint64_t> SizeOfOpenInput(int fd, const struct stat& st);

// The size of the regular file or block device at path; nullopt for
// anything else.
std::optional<std::uint64_t> InputSize(const std::string& path);

// Why a path of this kind is not counted as a file, for messages.
std::string NotCountedReason(InputKind kind);
