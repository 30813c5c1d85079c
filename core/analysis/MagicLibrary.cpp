#include "MagicLibrary.h"

#include <dlfcn.h>

namespace {

// Owns a library opened with dlopen. RTLD_NODELETE keeps its code mapped
// after the close at exit: a database on a thread that outlives the owner
// (a pool's thread still ending) may still call into it.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* name) : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  ~LoadedLibrary() {
    if (handle_) ::dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Points function at the library's symbol; false when there is none.
  template <typename Function>
  bool Find(const char* symbol, Function& function) const {
    function = handle_ ? reinterpret_cast<Function>(::dlsym(handle_, symbol)) : nullptr;
    return function != nullptr;
  }

 private:
  void* handle_;
};

// The library and its functions, complete or not at all.
struct Loaded {
  // The soname every libmagic since 5.0 has.
  LoadedLibrary Library{"libmagic.so.1"};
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
