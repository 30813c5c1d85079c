#include "RecentFiles.h"

#include <algorithm>

#include "ZvIni.h"

namespace {

constexpr const char* kRecent = "Recent";

std::string Key(int index) { return "File" + std::to_string(index + 1); }

bool Storable(const std::string& path) {
  return !path.empty() && path.size() <= TZvIni::kMaxValueLength && path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::vector<std::string> WithRecentFile(std::vector<std::string> files, const std::string& path) {
  std::erase(files, path);
  if (Storable(path)) files.insert(files.begin(), path);
  if (files.size() > kMaxRecentFiles) files.resize(kMaxRecentFiles);
  return files;
}

std::vector<std::string> ReadRecentFiles(const TZvIni& ini) {
  std::vector<std::string> files;
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const std::string path = ini.ReadString(kRecent, Key(i), "");
    // A relative entry (earlier versions stored paths as typed) names a file
    // in a folder nobody knows now: it is left out, and goes from config.ini
    // at the next save.
    if (path.starts_with('/') && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
  }
  return files;
}

bool WriteRecentFiles(TZvIni& ini, const std::vector<std::string>& files) {
  const std::string absent = "\n";  // no value reads back as a line break
  if (files.empty() && ini.ReadString(kRecent, Key(0), absent) == absent) return true;
  bool ok = true;
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    ok &= ini.WriteString(kRecent, Key(i), at < files.size() ? files[at] : std::string());
  }
  return ok;
}
