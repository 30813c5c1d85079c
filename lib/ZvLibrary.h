// A shared library loaded at run time (dlopen) and owned by one object.
//
// For libraries that only some runs need: linked ones are mapped and
// relocated at every start, whether used or not. RTLD_NODELETE keeps the
// library's code mapped after the owner closes it, so that a function
// pointer taken from it stays valid on a thread that outlives the owner (a
// pool's thread still ending at exit).
#pragma once

#include <dlfcn.h>

class ZvLibrary {
 public:
  // Loads the library of that soname; IsOpen() says whether it loaded.
  explicit ZvLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  ~ZvLibrary() {
    if (handle_) ::dlclose(handle_);
  }
  ZvLibrary(const ZvLibrary&) = delete;
  ZvLibrary& operator=(const ZvLibrary&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }

  // Points function at the library's symbol of that name; false, with
  // function null, when the library or the symbol is missing.
  template <typename Function>
  bool Find(const char* symbol, Function& function) const {
    function = handle_ ? reinterpret_cast<Function>(::dlsym(handle_, symbol)) : nullptr;
    return function != nullptr;
  }

 private:
  void* handle_;
};
