#include "StatInputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "ZvDescriptor.h"

bool ReadNameList(const std::string& from, std::vector<std::string>& names, std::string& error) {
  const ZvDescriptor opened(from == "-" ? -1 : ::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = from == "-" ? STDIN_FILENO : opened.Get();
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string all;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    all.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = std::min(all.find('\0', start), all.size());
    names.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

namespace {

using Report = std::function<void(const std::string&, const std::string&)>;

// The names in folder, but "." and "..", unsorted; false (reported) when
// the folder cannot be listed. The listing is closed before the walk goes
// deeper, so a deep tree holds one open folder at a time.
bool ListFolder(const std::string& folder, std::vector<std::string>& entries, const Report& report) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    report(folder, std::strerror(errno));
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries.emplace_back(name);
  }
  if (errno != 0) report(folder, std::strerror(errno));
  return true;
}

void Walk(const std::string& folder, std::vector<std::string>& out, const Report& report) {
  std::vector<std::string> entries;
  if (!ListFolder(folder, entries, report)) return;
  std::sort(entries.begin(), entries.end());
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  for (const std::string& name : entries) {
    const std::string path = prefix + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      // Gone since it was listed, or unreachable: say so and go on.
      report(path, std::strerror(errno));
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      Walk(path, out, report);
    } else if (S_ISREG(st.st_mode)) {
      out.push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> WalkFolders(const std::vector<std::string>& names, const Report& report) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    struct stat st {};
    if (name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Walk(name, out, report);
    } else {
      out.push_back(name);
    }
  }
  return out;
}
