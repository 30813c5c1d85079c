#include "ZvDataPath.h"

#include <filesystem>

namespace {

std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

std::string TableFolder(const std::string& exeFolder) {
  const std::string beside = exeFolder + "Generated/";
  if (IsDirectory(beside, true)) return Normal(beside);
  const std::string installed = exeFolder + "../share/vistrel/Generated/";
  return Normal(IsDirectory(installed, true) ? installed : beside);
}

std::string DocumentPath(const std::string& name, const std::string& exeFolder) {
  const std::string beside = exeFolder + name;
  if (IsFile(beside)) return Normal(beside);
  // share/vistrel/ holds them in an installation; share/doc/vistrel/ in
  // an older one, and it links to them, but a system may leave out doc/.
  for (const char* folder : {"../share/vistrel/", "../share/doc/vistrel/"}) {
    const std::string installed = exeFolder + folder + name;
    if (IsFile(installed)) return Normal(installed);
  }
  return Normal(beside);
}
