/*
 * Picks the drawing program's path from this executable's folder and executes it in place of the
 * running process.
 */
#include "PictureProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ZvFile.h"

namespace {
constexpr const char* kName = "vistrel-stat-pictures";
}

std::string PictureProgramPath() {
  const std::string folder = ExecutableFolder();
  const std::string beside = folder + kName;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  // Not tested for existence here, so a missing program shows up as execv's error. From /usr/bin/
  // this gives /usr/libexec/vistrel/vistrel-stat-pictures.
  return std::filesystem::path(folder + "../libexec/vistrel/" + kName).lexically_normal().string();
}

void RunPictureProgram(char** argv) {
  const std::string path = PictureProgramPath();
  ::execv(path.c_str(), argv);
  std::fprintf(stderr, "vistrel-stat: cannot start %s to draw: %s\n", path.c_str(), std::strerror(errno));
}
