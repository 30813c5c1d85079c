#include "StatInputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "InputKind.h"
#include "ZvDescriptor.h"

bool ReadNameList(const std::string& from, std::vector<std::string>& names, std::string& error) {
  // A character device such as /dev/zero never ends: refused as a count
  // refuses it, before it is read.
  if (from != "-") {
    const InputKind kind = InspectInput(from).Kind;
    if (kind == InputKind::CharDevice || kind == InputKind::Directory) {
      error = NotCountedReason(kind);
      return false;
    }
  }
  const ZvDescriptor opened(from == "-" ? -1 : ::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = from == "-" ? STDIN_FILENO : opened.Get();
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // Names are taken as they come, so that a list past the caps is refused
  // after reading no more than the caps' worth.
  std::vector<std::string> read;
  std::string name;
  bool pending = false;  // name holds bytes of a name not yet ended by a NUL
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    for (const char c : std::string_view(buffer, static_cast<std::size_t>(n))) {
      if (c != '\0') {
        if (name.size() == kMaxListedName) {
          error = "name " + std::to_string(read.size() + 1) + " is longer than a path can be (" +
                  std::to_string(kMaxListedName) + " bytes)";
          return false;
        }
        name += c;
        pending = true;
        continue;
      }
      if (read.size() == kMaxListedNames) {
        error = "the list holds more than " + std::to_string(kMaxListedNames) + " names";
        return false;
      }
      read.push_back(std::exchange(name, {}));
      pending = false;
    }
  }
  if (pending) {
    if (read.size() == kMaxListedNames) {
      error = "the list holds more than " + std::to_string(kMaxListedNames) + " names";
      return false;
    }
    read.push_back(std::move(name));
  }
  names.insert(names.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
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

std::vector<std::string> WalkFolders(const std::vector<std::string>& names, const Report& report,
                                     std::vector<bool>* walked) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    struct stat st {};
    if (name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Walk(name, out, report);
      if (walked) walked->resize(out.size(), true);
    } else {
      out.push_back(name);
      if (walked) walked->push_back(false);
    }
  }
  return out;
}
