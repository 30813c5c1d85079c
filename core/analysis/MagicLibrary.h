// libmagic's functions, from the library loaded when a type is first asked.
//
// Most runs ask no type (a plain count, the window's first picture), and
// libmagic brings two compression libraries of its own: mapping and
// relocating the three at start-up cost a count of a small file about a
// tenth of its time. Loading them with dlopen on first use leaves that cost
// to the runs that type something.
#pragma once

#include <magic.h>

struct MagicFunctions {
  decltype(&::magic_open) Open;
  decltype(&::magic_close) Close;
  decltype(&::magic_load) Load;
  decltype(&::magic_setflags) SetFlags;
  decltype(&::magic_getparam) GetParam;
  decltype(&::magic_file) File;
  decltype(&::magic_buffer) Buffer;
  decltype(&::magic_descriptor) Descriptor;
};

// The functions, loaded once per process on the first call (safe from any
// thread); null when the library or one of them cannot be loaded, so that
// no type is known and nothing else fails.
const MagicFunctions* Magic();
