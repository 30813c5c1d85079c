#include "Settings.h"

#include "RecentFiles.h"
#include "ZvFile.h"
#include "ZvIni.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kColors = "Colors";
constexpr const char* kWindow = "Window";

// Colours travel through the store's signed integers as their bit pattern,
// so that a system colour (top bit set) is written as "$8000000F".
std::uint32_t AsColor(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::int32_t AsInteger(std::uint32_t color) { return static_cast<std::int32_t>(color); }

// (screen - size) / 2 without overflow for any size a file can hold.
int Centred(int screen, int size) {
  return static_cast<int>((static_cast<std::int64_t>(screen) - size) / 2);
}

int WindowState(std::int32_t stored) {
  const int state = stored & 0xFF;  // all the window ever saw of the value
  return state <= 2 ? state : 0;
}

// A view option read as one of count choices 0, 1, ...; anything else is
// the default.
int ReadChoice(const TZvIni& ini, const char* key, int count, int def) {
  const std::int32_t value = ini.ReadInteger(kGeneral, key, def);
  return value >= 0 && value < count ? value : def;
}

// Whether the file holds key in [General]; a new key is written only once it
// leaves its default, so that a first file holds the keys it always held.
bool InFile(const TZvIni& ini, const char* key) {
  constexpr std::string_view kAbsent = "\n";  // no stored value holds a line break
  return ini.ReadString(kGeneral, key, kAbsent) != kAbsent;
}

// Writes a view option when it is not its default or is in the file already.
bool WriteChoice(TZvIni& ini, const char* key, int value, int def) {
  if (value == def && !InFile(ini, key)) return true;
  return ini.WriteInteger(kGeneral, key, value, false);
}

// Writes path under key once it is not empty or the key is in the file. A
// path whose name holds a line break cannot be stored; it is not kept.
bool WritePath(TZvIni& ini, const char* key, const std::string& path) {
  if (path.find_first_of("\r\n") != std::string::npos) return true;
  if (path.empty() && !InFile(ini, key)) return true;
  return ini.WriteString(kGeneral, key, path);
}

// Creates folder and the folders above it that are missing; 0 or the errno
// of the failure.
int MakeFolders(const std::string& folder) {
  const std::string path = FixTrailingBackslash(folder, false);
  if (path.empty() || IsDirectory(path, true)) return 0;
  if (const int error = MakeFolders(ExtractFilePath(path)); error != 0) return error;
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  return errno;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

TSettings Load(const std::string& iniPath, int screenWidth, int screenHeight,
               const std::optional<TSizeLimits>& limits) {
  const TSettings defaults;
  const TZvIni ini(iniPath);
  TSettings s;

  // A width below 1 would leave the graph and the pointer-to-bar mapping
  // without meaning; the menu commands keep the width within this range.
  s.BarWidth = std::clamp(ini.ReadInteger(kGeneral, "BarWidth", defaults.BarWidth),
                          kMinBarWidth, kMaxBarWidth);
  s.IgnoreZero = ini.ReadBool(kGeneral, "IgnoreZero", defaults.IgnoreZero);
  s.FitToWindow = ReadChoice(ini, "FitToWindow", 2, defaults.FitToWindow) != 0;
  s.Scale = ReadChoice(ini, "Scale", 3, defaults.Scale);
  s.Ruler = ReadChoice(ini, "Ruler", 2, defaults.Ruler) != 0;
  s.Statistics = ReadChoice(ini, "Statistics", 2, defaults.Statistics) != 0;
  s.EntropyMap = ReadChoice(ini, "EntropyMap", 2, defaults.EntropyMap) != 0;
  s.Bytes = ReadChoice(ini, "Bytes", 2, defaults.Bytes) != 0;
  s.BytePairs = ReadChoice(ini, "BytePairs", 2, defaults.BytePairs) != 0;
  s.Regions = ReadChoice(ini, "Regions", 2, defaults.Regions) != 0;
  s.CountAxis = ReadChoice(ini, "CountAxis", 2, defaults.CountAxis) != 0;
  s.ExportFolder = ini.ReadString(kGeneral, "ExportFolder", defaults.ExportFolder);
  s.CompareWith = ini.ReadString(kGeneral, "CompareWith", defaults.CompareWith);
  s.Panes = ini.ReadString(kGeneral, "Panes", defaults.Panes);
  s.RecentFiles = ReadRecentFiles(ini);

  s.BackColor = AsColor(ini.ReadInteger(kColors, "Back", AsInteger(defaults.BackColor)));
  s.BarColors[0] = AsColor(ini.ReadInteger(kColors, "EvenBar", AsInteger(defaults.BarColors[0])));
  s.BarColors[1] = AsColor(ini.ReadInteger(kColors, "OddBar", AsInteger(defaults.BarColors[1])));

  // The centring defaults use the size just read, not the default size.
  s.Width = ini.ReadInteger(kWindow, "Width", defaults.Width);
  s.Height = ini.ReadInteger(kWindow, "Height", defaults.Height);
  if (limits) {
    s.Width = std::clamp(s.Width, limits->MinWidth, limits->MaxWidth);
    s.Height = std::clamp(s.Height, limits->MinHeight, limits->MaxHeight);
  }
  s.Left = ini.ReadInteger(kWindow, "Left", Centred(screenWidth, s.Width));
  s.Top = ini.ReadInteger(kWindow, "Top", Centred(screenHeight, s.Height));
  s.State = WindowState(ini.ReadInteger(kWindow, "State", defaults.State));
  return s;
}

}  // namespace

std::string SettingsPath() {
  const std::string folder = ExecutableFolder();
  return SettingsPath(folder, KeepsSettingsBeside(folder));
}

std::string SettingsPath(const std::string& exeFolder, bool beside) {
  return beside ? exeFolder + "config.ini" : UserSettingsPath();
}

bool KeepsSettingsBeside(const std::string& exeFolder) {
  const std::string folder = exeFolder.empty() ? "." : exeFolder;
  const bool installed = !IsDirectory(exeFolder + "Generated", true) &&
                         IsDirectory(exeFolder + "../share/vistrel/Generated", true);
  return ::access(folder.c_str(), W_OK) == 0 && !installed;
}

std::string UserSettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = xdg && *xdg == '/' ? std::string(xdg) : HomeFolder() + "/.config";
  return FixTrailingBackslash(base, true) + "vistrel/config.ini";
}

TSettings LoadSettings(const std::string& iniPath, int screenWidth, int screenHeight) {
  return Load(iniPath, screenWidth, screenHeight, std::nullopt);
}

TSettings LoadSettings(const std::string& iniPath, int screenWidth, int screenHeight, const TSizeLimits& limits) {
  return Load(iniPath, screenWidth, screenHeight, limits);
}

std::string SettingsUnreadable(const std::string& iniPath) { return TZvIni(iniPath).Unreadable(); }

bool MakeSettingsFolder(const std::string& iniPath, std::string* error) {
  const int failure = MakeFolders(ExtractFilePath(iniPath));
  if (failure != 0 && error) *error = std::strerror(failure);
  return failure == 0;
}

bool SaveSettings(const std::string& iniPath, const TSettings& s, std::string* error) {
  const TSettings defaults;
  TZvIni ini(iniPath);
  // Every write is attempted even after one fails; the order of the writes
  // is the order of the keys in a new file.
  bool ok = ini.WriteInteger(kGeneral, "BarWidth", s.BarWidth, false);
  ok &= ini.WriteBool(kGeneral, "IgnoreZero", s.IgnoreZero);
  ok &= WriteChoice(ini, "FitToWindow", s.FitToWindow, defaults.FitToWindow);
  ok &= WriteChoice(ini, "Scale", s.Scale, defaults.Scale);
  ok &= WriteChoice(ini, "Ruler", s.Ruler, defaults.Ruler);
  ok &= WriteChoice(ini, "Statistics", s.Statistics, defaults.Statistics);
  ok &= WriteChoice(ini, "EntropyMap", s.EntropyMap, defaults.EntropyMap);
  ok &= WriteChoice(ini, "Bytes", s.Bytes, defaults.Bytes);
  ok &= WriteChoice(ini, "BytePairs", s.BytePairs, defaults.BytePairs);
  ok &= WriteChoice(ini, "Regions", s.Regions, defaults.Regions);
  ok &= WriteChoice(ini, "CountAxis", s.CountAxis, defaults.CountAxis);
  ok &= WritePath(ini, "ExportFolder", s.ExportFolder);
  ok &= WritePath(ini, "CompareWith", s.CompareWith);
  ok &= WritePath(ini, "Panes", s.Panes);

  ok &= ini.WriteInteger(kColors, "Back", AsInteger(s.BackColor), true);
  ok &= ini.WriteInteger(kColors, "EvenBar", AsInteger(s.BarColors[0]), true);
  ok &= ini.WriteInteger(kColors, "OddBar", AsInteger(s.BarColors[1]), true);

  ok &= ini.WriteInteger(kWindow, "State", s.State, false);
  if (s.State == 0) {
    ok &= ini.WriteInteger(kWindow, "Left", s.Left, false);
    ok &= ini.WriteInteger(kWindow, "Top", s.Top, false);
    ok &= ini.WriteInteger(kWindow, "Width", s.Width, false);
    ok &= ini.WriteInteger(kWindow, "Height", s.Height, false);
  }
  ok &= WriteRecentFiles(ini, s.RecentFiles);
  return ini.Flush(error) && ok;
}
