// The settings file "config.ini": display options, colours and the main
// window's placement, read once at start-up and written at every close.
//
// Loading and saving work on a path and plain values only; the window takes
// the loaded values and hands in the ones to save.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A colour is 0x00BBGGRR (red in the lowest byte); a value with the top bit
// set names a system colour by its lowest byte instead (see SystemColor.h).
struct TSettings {
  int BarWidth = 4;  // pixels per bar, 1..64 after LoadSettings
  bool IgnoreZero = false;
  std::uint32_t BackColor = 0xDFBF7F;
  std::array<std::uint32_t, 2> BarColors{0x204080, 0x2D4B87};  // even, odd byte values

  // The graph's view options, all off at first.
  bool FitToWindow = false;  // the bar width follows the window
  int Scale = 0;             // 0 linear, 1 square root, 2 logarithmic
  bool Ruler = false;        // ticks and hex labels under the bars
  bool Statistics = false;   // the statistics panel beside the graph
  bool EntropyMap = false;   // the entropy map strip under the bars
  bool Bytes = false;        // the Bytes pane
  bool BytePairs = false;    // the Byte Pairs view
  bool Regions = false;      // the regions band and table
  bool CountAxis = false;    // the count axis beside the bars, with the scale's name

  // The folder the export dialogs open in: the one last exported to; empty
  // until the first export.
  std::string ExportFolder;
  // The table or file the graph is compared with; empty for none.
  std::string CompareWith;
  // Main > Open Recent, newest first (see RecentFiles.h); in [Recent].
  std::vector<std::string> RecentFiles;
  // Where the user placed and sized the window's panes, as the window saves
  // it (PaneLayout.h); empty until a first close with panes.
  std::string Panes;

  // The outer window in screen pixels. Left and Top have no fixed default:
  // LoadSettings centres the window on the screen it is given.
  int Width = 1280;
  int Height = 720;
  int Left = 0;
  int Top = 0;
  int State = 0;  // 0 normal, 1 minimised, 2 maximised

  friend bool operator==(const TSettings&, const TSettings&) = default;
};

inline constexpr int kMinBarWidth = 1;
inline constexpr int kMaxBarWidth = 64;

// The settings file of the running program: SettingsPath(ExecutableFolder(),
// KeepsSettingsBeside(ExecutableFolder())).
std::string SettingsPath();

// "config.ini" in exeFolder (ending in '/') when beside is set, else the
// per-user file UserSettingsPath().
std::string SettingsPath(const std::string& exeFolder, bool beside);

// True when the settings of a program whose executable lies in exeFolder
// belong beside it: a build or portable folder the user can write to. The
// bin folder of an installed copy (its tables in ../share/vistrel/, none
// beside it) never holds settings, even for root, who may write there.
bool KeepsSettingsBeside(const std::string& exeFolder);

// $XDG_CONFIG_HOME/vistrel/config.ini, or $HOME/.config/vistrel/config.ini
// when XDG_CONFIG_HOME is unset, empty or not an absolute path.
std::string UserSettingsPath();

// Reads the settings at iniPath; a missing file, key or a malformed number
// gives the default. Left and Top default to the position that centres a
// window of the Width and Height read on a screen of the given size
// (halving toward zero). A BarWidth outside 1..64 is moved to the nearer
// end of that range, and a State whose lowest 8 bits are not 0, 1 or 2 is
// normal (0). FitToWindow, Ruler, Statistics, EntropyMap, Bytes, BytePairs and
// Regions are 0 or 1 and Scale 0, 1 or 2; any other value is the default.
// Never creates or changes the file.
TSettings LoadSettings(const std::string& iniPath, int screenWidth, int screenHeight);

// The sizes a window can take; a Width or Height read is moved into them.
struct TSizeLimits {
  int MinWidth;
  int MinHeight;
  int MaxWidth;   // at least MinWidth
  int MaxHeight;  // at least MinHeight
};

// As above, with Width and Height moved into limits before Left and Top
// default to centring them: a hand-edited Width=999999 or Width=-5 gives the
// size and the centred place the window really takes.
TSettings LoadSettings(const std::string& iniPath, int screenWidth, int screenHeight, const TSizeLimits& limits);

// Creates the folder of iniPath and the folders above it that are missing,
// each private to the user (mode 0700) as the XDG rules ask. True when the
// folder exists now; otherwise error (when given) says why.
bool MakeSettingsFolder(const std::string& iniPath, std::string* error = nullptr);

// Writes the settings to iniPath, keeping everything else in the file. The
// file's folder must exist. The placement (Left, Top, Width, Height) is
// written only for a normal window, so that a window closed maximised or
// minimised keeps its last normal placement in the file. True when the file
// now holds the settings; on false the old file is unchanged and error (when
// given) says why in the system's words. FitToWindow, Scale, Ruler,
// Statistics and EntropyMap are written only once they differ from their
// defaults or are in the file already, so a first file holds the ten keys it
// always held; ExportFolder and CompareWith likewise once they are not empty
// or are in the file.
bool SaveSettings(const std::string& iniPath, const TSettings& settings, std::string* error = nullptr);

// Why the settings file at iniPath, which exists, is not read (LoadSettings
// then gives the defaults, and SaveSettings keeps the file as it is); empty
// when it is read or missing.
std::string SettingsUnreadable(const std::string& iniPath);
