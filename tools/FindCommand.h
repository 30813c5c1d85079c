// vistrel-stat --find: the offset of the first byte of a value at or after
// --offset, inside --length when given.
#pragma once

#include <atomic>

#include "StatOptions.h"

// Prints the offset in decimal, or "none", and returns the exit status: 0
// either way, 1 for a range that starts or ends past the end of the file, as
// for a count, or after a read error (told on standard error), 130 when stop
// was set.
int RunFind(const Options& options, const std::atomic<bool>* stop);
