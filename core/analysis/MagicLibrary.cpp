#include "MagicLibrary.h"

#include "ZvLibrary.h"

namespace {

// The library and its functions, complete or not at all.
struct Loaded {
  // The soname every libmagic since 5.0 has.
  ZvLibrary Library{"libmagic.so.1"};
  MagicFunctions Functions{};
  bool Complete = Library.Find("magic_open", Functions.Open) && Library.Find("magic_close", Functions.Close) &&
                  Library.Find("magic_load", Functions.Load) && Library.Find("magic_setflags", Functions.SetFlags) &&
                  Library.Find("magic_getparam", Functions.GetParam) && Library.Find("magic_file", Functions.File) &&
                  Library.Find("magic_buffer", Functions.Buffer) &&
                  Library.Find("magic_descriptor", Functions.Descriptor);
};

}  // namespace

const MagicFunctions* Magic() {
  static const Loaded loaded;
  return loaded.Complete ? &loaded.Functions : nullptr;
}
