/*
 * Checks how window and graph settings go to and from an ini file, where that file lives, and how
 * a stored colour number becomes a Qt colour. The fixture tests put raw text in a temporary folder
 * or save a TSettings there, then load it back or compare the text itself, so both the values and
 * the file's layout are pinned. LoadSettings takes the screen size because a missing Left or Top
 * is worked out from it. SaveSettings merges into the file already present, so several tests save
 * more than once and depend on what the earlier save left.
 */
#include "Settings.h"
#include "SystemColor.h"

#include "ZvFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so no settings file carries over from one
// test to another; within a test, Put, SaveSettings and LoadSettings all work on the one
// config.ini.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Tests that call this in a loop rely on it replacing the former contents, not adding to them.
  void Put(const std::string& bytes) const { dir_.Write("config.ini", bytes); }
  std::string Contents() const { return dir_.Read("config.ini"); }

  // Must stay declared before path_, which is built from it: members are initialised in the order
  // of their declaration.
  TempDir dir_;
  const std::string path_ = dir_ / "config.ini";
};

// With no file, the size is the default 1280 x 720 and the place follows from the screen: Left =
// (1280 - 1280) / 2 = 0, Top = (1024 - 720) / 2 = 152.
TEST_F(SettingsFileTest, FirstStartGivesDefaultsCentredOnTheScreen) {
  const TSettings s = LoadSettings(path_, 1280, 1024);
  EXPECT_EQ(s.BarWidth, 4);
  EXPECT_FALSE(s.IgnoreZero);
  EXPECT_EQ(s.BackColor, 0xDFBF7Fu);
  EXPECT_EQ(s.BarColors[0], 0x204080u);
  EXPECT_EQ(s.BarColors[1], 0x2D4B87u);
  EXPECT_EQ(s.Width, 1280);
  EXPECT_EQ(s.Height, 720);
  EXPECT_EQ(s.Left, 0);
  EXPECT_EQ(s.Top, 152);
  EXPECT_EQ(s.State, 0);
  EXPECT_FALSE(fs::exists(path_)) << "loading must not create the file";
}

// Pins the text of a new file byte for byte: sections and keys in order, colours as $ and
// upper-case hex digits, LF line ends. The graph options are absent because they still have their
// defaults.
TEST_F(SettingsFileTest, FirstSaveWritesAllTenKeysInOrder) {
  ASSERT_TRUE(SaveSettings(path_, LoadSettings(path_, 1280, 1024)));
  EXPECT_EQ(Contents(),
            "[General]\n"
            "BarWidth=4\n"
            "IgnoreZero=0\n"
            "[Colors]\n"
            "Back=$DFBF7F\n"
            "EvenBar=$204080\n"
            "OddBar=$2D4B87\n"
            "[Window]\n"
            "State=0\n"
            "Left=0\n"
            "Top=152\n"
            "Width=1280\n"
            "Height=720\n");
}

// Left and Top are defaulted independently, each from its own screen side and the size that was
// read. With Width=1000 and Left=7 on 1920 x 1080, Left stays 7 while Top becomes (1080 - 720) / 2
// = 180. In the last case 1280 + 2147483648 no longer fits in 32 bits, so the difference needs a
// wider type before it is halved to 1073742464.
TEST_F(SettingsFileTest, DefaultPlacementCentresTheSizeRead) {
  struct Case {
    const char* window;  // lines of the [Window] section
    int screenWidth;
    int screenHeight;
    int left;
    int top;
  };
  const Case cases[] = {
      {"", 1920, 1080, 320, 180},
      {"", 1000, 600, -140, -60},
      {"", 1001, 721, -139, 0},  // halving toward zero, not down
      {"Width=1000\nHeight=500\n", 1920, 1080, 460, 290},
      {"Width=1000\nLeft=7\n", 1920, 1080, 7, 180},
      {"Top=-3\n", 1920, 1080, 320, -3},
      // Extreme sizes from a hand-edited file must not overflow.
      {"Width=-2147483648\nHeight=2147483647\n", 1280, 1024, 1073742464, -1073741311},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[Window]\n") + c.window);
    Put(std::string("[Window]\n") + c.window);
    const TSettings s = LoadSettings(path_, c.screenWidth, c.screenHeight);
    EXPECT_EQ(s.Left, c.left);
    EXPECT_EQ(s.Top, c.top);
  }
}

// A number out of range goes to the nearer limit, but text that is no number gives the default: 65
// becomes 64, abc becomes 4. A leading $ marks hex, so $40 is 64.
TEST_F(SettingsFileTest, BarWidthIsKeptWithinOneToSixtyFour) {
  struct Case {
    const char* stored;
    int barWidth;
  };
  const Case cases[] = {
      {"17", 17}, {"1", 1},     {"64", 64},     {"0", 1},          {"-5", 1},
      {"65", 64}, {"$40", 64},  {"100000", 64}, {"-2147483648", 1}, {"abc", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Put(std::string("[General]\nBarWidth=") + c.stored + "\n");
    EXPECT_EQ(LoadSettings(path_, 1280, 1024).BarWidth, c.barWidth);
  }
}

// The value is cut to its low byte first and only then judged: 257 is 0x101, which leaves 1, and
// $102 leaves 2. -1 leaves 255, which is no known state and so becomes 0, as does 3.
TEST_F(SettingsFileTest, StateIsItsLowestEightBitsWhenMeaningful) {
  struct Case {
    const char* stored;
    int state;
  };
  const Case cases[] = {
      {"0", 0},   {"1", 1},   {"2", 2},   {"3", 0},  {"255", 0},  {"256", 0},
      {"257", 1}, {"258", 2}, {"-1", 0},  {"$102", 2}, {"junk", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Put(std::string("[Window]\nState=") + c.stored + "\n");
    EXPECT_EQ(LoadSettings(path_, 1280, 1024).State, c.state);
  }
}

// The stored number has red in its lowest byte and blue in its third, the reverse of the usual
// RRGGBB reading.
TEST_F(SettingsFileTest, BackFF0000IsBlue) {
  Put("[Colors]\nBack=$FF0000\n");
  const TSettings s = LoadSettings(path_, 1280, 1024);
  EXPECT_EQ(s.BackColor, 0xFF0000u);
  EXPECT_EQ(ColorFromSetting(s.BackColor, QPalette()), QColor(0, 0, 255));
}

// A save with State 1 or 2 must leave the placement keys alone, since the window's bounds at that
// moment are not those to restore. The bounds in closed differ from normal in each field, so
// writing any of them would show.
TEST_F(SettingsFileTest, SaveWhileMaximisedOrMinimisedKeepsTheNormalPlacement) {
  TSettings normal;
  normal.Left = 10;
  normal.Top = 20;
  normal.Width = 800;
  normal.Height = 600;
  ASSERT_TRUE(SaveSettings(path_, normal));

  // The second pass saves over the file of the first, so the placement has to survive two such
  // saves in a row; the text checked after the loop therefore has State=1.
  for (const int state : {2, 1}) {
    SCOPED_TRACE(state);
    TSettings closed = normal;
    closed.State = state;
    closed.Left = 0;
    closed.Top = 0;
    closed.Width = 1920;
    closed.Height = 1080;
    ASSERT_TRUE(SaveSettings(path_, closed));

    const TSettings loaded = LoadSettings(path_, 1920, 1080);
    EXPECT_EQ(loaded.State, state);
    EXPECT_EQ(loaded.Left, 10);
    EXPECT_EQ(loaded.Top, 20);
    EXPECT_EQ(loaded.Width, 800);
    EXPECT_EQ(loaded.Height, 600);
  }
  EXPECT_NE(Contents().find("[Window]\nState=1\nLeft=10\nTop=20\nWidth=800\nHeight=600\n"),
            std::string::npos)
      << Contents();
}

// With no earlier placement to keep, only State is written, and the next load centres the default
// size: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180.
TEST_F(SettingsFileTest, FirstSaveWhileMaximisedWritesNoPlacement) {
  TSettings s;
  s.State = 2;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().substr(Contents().find("[Window]")), "[Window]\nState=2\n");
  const TSettings loaded = LoadSettings(path_, 1920, 1080);
  EXPECT_EQ(loaded.Left, 320);
  EXPECT_EQ(loaded.Top, 180);
}

// Compares whole TSettings objects. Left = -8 and Top = 2000 lie outside the 1280 x 1024 screen
// given to the load, which shows that a stored place is not pulled back onto it.
TEST_F(SettingsFileTest, SavedSettingsLoadBackUnchanged) {
  TSettings s;
  s.BarWidth = 64;
  s.IgnoreZero = true;
  s.BackColor = 0x8000000F;  // the button face system colour
  s.BarColors = {0x000000FF, 0x00FFFFFF};
  s.Width = 640;
  s.Height = 480;
  s.Left = -8;
  s.Top = 2000;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(LoadSettings(path_, 1280, 1024), s);
  EXPECT_NE(Contents().find("Back=$8000000F\n"), std::string::npos) << Contents();
}

// Back is changed on its own line, while the missing EvenBar is added after the section's last
// line, below Note. Hex is written without leading zeros, so 0x00FF00 becomes $FF00.
TEST_F(SettingsFileTest, SaveKeepsWhatAPersonAddedToTheFile) {
  Put("; my colours\r\n[Colors]\r\nBack=$FF0000\r\nNote=keep me\r\n");
  TSettings s;
  s.BackColor = 0x00FF00;
  ASSERT_TRUE(SaveSettings(path_, s));
  const std::string text = Contents();
  // rfind with position 0 can match only at the start of the text, so this tests a prefix; later
  // fixture tests use the same form.
  EXPECT_EQ(text.rfind("; my colours\r\n[Colors]\r\nBack=$FF00\r\nNote=keep me\r\nEvenBar=", 0), 0u)
      << text;
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "the file must keep its CRLF line ends";
}

// The loops cover each pairing of fit and scale, with Ruler and EntropyMap derived from them so
// that they vary too. Each save overwrites the values of the previous pass, including with
// defaults.
TEST_F(SettingsFileTest, GraphOptionsRoundTripAndBadValuesGiveTheDefault) {
  for (const bool fit : {false, true}) {
    for (int scale = 0; scale < 3; ++scale) {
      TSettings s;
      s.FitToWindow = fit;
      s.Scale = scale;
      s.Ruler = !fit;
      s.EntropyMap = scale == 1;
      ASSERT_TRUE(SaveSettings(path_, s));
      EXPECT_EQ(LoadSettings(path_, 1280, 1024), s) << Contents();
    }
  }
  // Switches accept only the value 1, in decimal or hex. Unlike State they are not cut to a byte:
  // Ruler=257 is off, although its low byte is 1. A Scale outside 0 to 2 gives 0.
  struct Case { const char* text; bool fit; int scale; bool ruler; bool map; };
  const Case cases[] = {
      {"FitToWindow=1\nScale=2\nRuler=1\nEntropyMap=1\n", true, 2, true, true},
      {"FitToWindow=2\nScale=3\nRuler=-1\nEntropyMap=2\n", false, 0, false, false},
      {"FitToWindow=yes\nScale=log\nRuler=\nEntropyMap=on\n", false, 0, false, false},
      {"Scale=$1\nRuler=257\nEntropyMap=$1\n", false, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put(std::string("[General]\n") + c.text);
    const TSettings s = LoadSettings(path_, 1280, 1024);
    EXPECT_EQ(s.FitToWindow, c.fit);
    EXPECT_EQ(s.Scale, c.scale);
    EXPECT_EQ(s.Ruler, c.ruler);
    EXPECT_EQ(s.EntropyMap, c.map);
  }
}

// An option at its default is left out only while the file has no such key. Once Scale=2 has been
// stored, leaving the key untouched on the way back to 0 would make the next load return 2.
TEST_F(SettingsFileTest, GraphOptionsAreWrittenOnceTheyLeaveTheirDefaults) {
  TSettings s;
  s.Scale = 2;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().rfind("[General]\nBarWidth=4\nIgnoreZero=0\nScale=2\n[Colors]\n", 0), 0u) << Contents();
  // Back to the default, the key stays and says so.
  s.Scale = 0;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().rfind("[General]\nBarWidth=4\nIgnoreZero=0\nScale=0\n[Colors]\n", 0), 0u) << Contents();
}

TEST_F(SettingsFileTest, ByteViewsAreKeptOnlyOnceShown) {
  TSettings s;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().find("Bytes"), std::string::npos) << Contents();
  s.Bytes = true;
  s.BytePairs = true;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_NE(Contents().find("\nBytes=1\nBytePairs=1\n"), std::string::npos) << Contents();
  EXPECT_EQ(LoadSettings(path_, 1280, 1024), s);
  Put("[General]\nBytes=2\nBytePairs=yes\n");
  const TSettings bad = LoadSettings(path_, 1280, 1024);
  EXPECT_FALSE(bad.Bytes);
  EXPECT_FALSE(bad.BytePairs);
}

// SaveSettings does not create the folder; that is MakeSettingsFolder's part and has to come
// first. The temporary folder must also stay empty, so the failed save leaves no partial file
// behind.
TEST_F(SettingsFileTest, SaveThatCannotBeCompletedReportsFalse) {
  EXPECT_FALSE(SaveSettings(dir_ / "missing/config.ini", TSettings{}));
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

// Ties this test to its program's file name: settings_test must lie in the folder that
// SettingsPath names.
TEST(SettingsPathTest, IsConfigIniBesideTheExecutable) {
  const std::string path = SettingsPath();
  EXPECT_EQ(ExtractFileName(path), "config.ini");
  EXPECT_TRUE(IsFile(ExtractFilePath(path) + "settings_test"));
}

// Sets (or, with nullptr, removes) an environment variable for one scope.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv or unsetenv. An empty old_ means the variable was unset, which differs from set
    // but empty.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~EnvGuard() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after a later guard had changed it.
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the guard; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// An empty or relative XDG_CONFIG_HOME counts as unset and falls back to .config under HOME. The
// second argument of SettingsPath chooses between the user's file and config.ini in the given
// folder.
TEST(SettingsPathTest, UserFileFollowsTheXdgRules) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/cfg/vistrel/config.ini"},
      {"/cfg/", "/cfg/vistrel/config.ini"},
      {nullptr, "/home/u/.config/vistrel/config.ini"},
      {"", "/home/u/.config/vistrel/config.ini"},
      {"relative/cfg", "/home/u/.config/vistrel/config.ini"},  // not absolute: ignored
  };
  const EnvGuard home("HOME", "/home/u");
  for (const Case& c : cases) {
    // Declared inside the loop so that each case's value is undone before the next one is set;
    // home stays in force throughout.
    const EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(UserSettingsPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(SettingsPath("/opt/v/bin/", false), c.expected);
  }
  EXPECT_EQ(SettingsPath("/opt/v/", true), "/opt/v/config.ini");
}

// The folders model a build tree with Generated inside it, a bare writable folder, and an
// installed layout where share/vistrel/Generated lies next to bin.
TEST_F(SettingsFileTest, SettingsStayBesideABuildOrPortableFolderOnly) {
  fs::create_directories(dir_ / "build/Generated");
  fs::create_directories(dir_ / "portable");
  fs::create_directories(dir_ / "usr/bin");
  fs::create_directories(dir_ / "usr/share/vistrel/Generated");
  EXPECT_TRUE(KeepsSettingsBeside(dir_ / "build/"));
  EXPECT_TRUE(KeepsSettingsBeside(dir_ / "portable/"));
  // Writable to root, but the bin folder of an installed copy.
  EXPECT_FALSE(KeepsSettingsBeside(dir_ / "usr/bin/"));
  // A folder that does not exist cannot hold the settings either.
  EXPECT_FALSE(KeepsSettingsBeside(dir_ / "gone/"));
}

TEST_F(SettingsFileTest, FirstSaveCreatesThePrivateUserFolder) {
  const std::string path = dir_ / "cfg/vistrel/config.ini";
  std::string error;
  ASSERT_TRUE(MakeSettingsFolder(path, &error)) << error;
  // The mask drops special bits such as set-group-ID, which a new folder may inherit, and leaves
  // the nine access bits: full access for the owner and none for others.
  EXPECT_EQ(fs::status(dir_ / "cfg/vistrel").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(MakeSettingsFolder(path)) << "an existing folder is fine";
  TSettings s;
  s.BarWidth = 9;
  ASSERT_TRUE(SaveSettings(path, s));
  EXPECT_EQ(LoadSettings(path, 1280, 1024).BarWidth, 9);
}

TEST_F(SettingsFileTest, FailedSaveSaysWhy) {
  Put("not a folder");
  std::string error;
  // Put made config.ini a plain file, so using it as a folder in a longer path fails with ENOTDIR.
  EXPECT_FALSE(MakeSettingsFolder(dir_ / "config.ini/vistrel/config.ini", &error));
  EXPECT_EQ(error, std::strerror(ENOTDIR));
  error.clear();
  EXPECT_FALSE(SaveSettings(dir_ / "missing/config.ini", TSettings{}, &error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  // A settings file that cannot be read is never written over.
  fs::create_directory(dir_ / "folder.ini");
  // Cleared so that the message of the previous failure cannot satisfy the check below.
  error.clear();
  EXPECT_FALSE(SaveSettings(dir_ / "folder.ini", TSettings{}, &error));
  EXPECT_FALSE(error.empty());
}

// A settings file too large to be one is not read, and both the start and
// a save say why, rather than that it "cannot be read".
TEST_F(SettingsFileTest, AnOversizedFileIsNotReadAndTheReasonIsGiven) {
  const std::string path = dir_ / "config.ini";
  std::string big = "[General]\nBarWidth=9\n";
  // Pads the text to 28 MiB, above the 16 MiB limit. BarWidth=9 stands at the very start, so even
  // a partial read would show as 9 instead of the default.
  big.resize(28u << 20, ';');
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary) << big;
  EXPECT_EQ(SettingsUnreadable(path), "it is larger than 16 MiB, far beyond any settings file");
  EXPECT_EQ(LoadSettings(path, 1280, 1024).BarWidth, TSettings{}.BarWidth);
  std::string error;
  EXPECT_FALSE(SaveSettings(path, TSettings{}, &error));
  EXPECT_EQ(error, "the file was not read (it is larger than 16 MiB, far beyond any settings file), so it is kept as it is");
  EXPECT_EQ(fs::file_size(path), big.size());
  // A file that is read, or none, has nothing to say.
  EXPECT_EQ(SettingsUnreadable(dir_ / "missing.ini"), "");
  std::ofstream(dir_ / "small.ini") << "[General]\nBarWidth=9\n";
  EXPECT_EQ(SettingsUnreadable(dir_ / "small.ini"), "");
}

TEST_F(SettingsFileTest, SizeLimitsBoundTheSizeAndTheDefaultPlaceCentresIt) {
  struct Case {
    const char* window;
    int width, height, left, top;
  };
  // In order: least width, least height, greatest width, greatest height. The size is bounded
  // before it is centred: Width=-50 becomes 256, and Left is (1920 - 256) / 2 = 832, where the raw
  // value would have given 985.
  const TSizeLimits limits{256, 128, 1600, 1000};
  const Case cases[] = {
      {"Width=999999\nHeight=999999\n", 1600, 1000, 160, 100},
      {"Width=-50\nHeight=-7\n", 256, 128, 832, 536},
      {"Width=-50\nLeft=3\nTop=4\n", 256, 720, 3, 4},  // a stored place is kept
      {"Width=800\nHeight=600\n", 800, 600, 560, 300},
  };
  for (const Case& c : cases) {
    Put(std::string("[Window]\n") + c.window);
    const TSettings s = LoadSettings(path_, 1920, 1200, limits);
    EXPECT_EQ(s.Width, c.width) << c.window;
    EXPECT_EQ(s.Height, c.height) << c.window;
    EXPECT_EQ(s.Left, c.left) << c.window;
    EXPECT_EQ(s.Top, c.top) << c.window;
  }
}

// ---------------------------------------------------------------- colours

TEST(ColorFromSettingTest, PlainValuesAreRedGreenBlueFromTheLowestByte) {
  // With the top bit clear the highest byte is ignored, so 0x7FFF0000 is still plain blue.
  // 0x00DFBF7F reads from the low end as 0x7F, 0xBF, 0xDF, which is 127, 191, 223.
  struct Case {
    std::uint32_t value;
    QColor color;
  };
  const Case cases[] = {
      {0x000000FF, QColor(255, 0, 0)},     {0x0000FF00, QColor(0, 255, 0)},
      {0x00FF0000, QColor(0, 0, 255)},     {0x00DFBF7F, QColor(127, 191, 223)},
      {0x00000000, QColor(0, 0, 0)},       {0x7FFF0000, QColor(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ColorFromSetting(c.value, QPalette()), c.color);
  }
}

// A palette whose every entry has a colour of its own, so that a test can
// tell which entry a system colour was taken from.
QPalette DistinctPalette() {
  QPalette palette;
  for (int group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      // NoRole has a number below NColorRoles but stands for no palette entry.
      if (role == QPalette::NoRole) continue;
      // Red tells the group and green the role, so two entries never share a colour. Green stays
      // within 255 for role numbers up to 24.
      palette.setColor(static_cast<QPalette::ColorGroup>(group),
                       static_cast<QPalette::ColorRole>(role),
                       QColor(10 + group * 50, 10 + role * 10, 99));
    }
  }
  return palette;
}

// The top bit marks a system colour and the low byte is its index: 0xFFFFFF05 is index 5, the same
// as 0x80000005. An index without an entry of its own falls back to Button. Grey text and the
// inactive caption also need the right group, which the distinct palette can tell apart.
TEST(ColorFromSettingTest, SystemColoursComeFromTheNearestPaletteEntry) {
  struct Case {
    std::uint32_t value;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
  };
  const Case cases[] = {
      {0x8000000F, QPalette::Active, QPalette::Button},            // button face
      {0x80000005, QPalette::Active, QPalette::Base},              // window
      {0x80000008, QPalette::Active, QPalette::Text},              // window text
      {0x8000000D, QPalette::Active, QPalette::Highlight},         // highlight
      {0x8000000E, QPalette::Active, QPalette::HighlightedText},   // highlighted text
      {0x80000012, QPalette::Active, QPalette::ButtonText},        // button text
      {0x80000004, QPalette::Active, QPalette::Window},            // menu
      {0x80000006, QPalette::Active, QPalette::Shadow},            // window frame
      {0x80000011, QPalette::Disabled, QPalette::Text},            // grey text
      {0x80000003, QPalette::Inactive, QPalette::Highlight},       // inactive caption
      {0x80000017, QPalette::Active, QPalette::ToolTipText},       // tooltip text
      {0x80000018, QPalette::Active, QPalette::ToolTipBase},       // tooltip background
      {0x80000019, QPalette::Active, QPalette::Button},            // unused index
      {0x800000FF, QPalette::Active, QPalette::Button},            // unknown index
      {0xFFFFFF05, QPalette::Active, QPalette::Base},              // only the lowest byte counts
  };
  const QPalette palette = DistinctPalette();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ColorFromSetting(c.value, palette), palette.color(c.group, c.role));
  }
}

}  // namespace

namespace {

// The statistics panel's switch: only "1" turns it on; a file that never
// had the key gets it only once the panel is on, and then keeps it.
TEST_F(SettingsFileTest, StatisticsSwitchRoundTripsAndBadValuesAreOff) {
  // 1x shows that a number followed by other text is refused as a whole, not read up to the x.
  for (const char* bad : {"", "2", "yes", "-1", "1x", "$FFFFFFFF"}) {
    Put(std::string("[General]\nStatistics=") + bad + "\n");
    EXPECT_FALSE(LoadSettings(path_, 1280, 1024).Statistics) << bad;
  }
  Put("[General]\nStatistics=1\n");
  EXPECT_TRUE(LoadSettings(path_, 1280, 1024).Statistics);

  // Loading and saving a file without the key must not add it while the panel is off, though the
  // same save does add the missing IgnoreZero.
  Put("; mine\n[General]\nBarWidth=5\n");
  TSettings s = LoadSettings(path_, 1280, 1024);
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().find("Statistics"), std::string::npos) << Contents();
  s.Statistics = true;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().rfind("; mine\n[General]\nBarWidth=5\nIgnoreZero=0\nStatistics=1\n[Colors]\n", 0), 0u) << Contents();
  EXPECT_TRUE(LoadSettings(path_, 1280, 1024).Statistics);
  // The key now exists, so switching off has to write 0; leaving it out of the save would keep the
  // stored 1.
  s.Statistics = false;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_NE(Contents().find("\nStatistics=0\n"), std::string::npos) << Contents();
  EXPECT_EQ(LoadSettings(path_, 1280, 1024), s);
}

// The path holds a space, which must come back intact. A key's value ends with its line, so a path
// containing a line break cannot be stored: the save still succeeds, and the next load finds no
// path, not its first half.
TEST_F(SettingsFileTest, ComparedPathIsWrittenOnceChosenAndAPathWithALineBreakIsNotKept) {
  TSettings s;
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(Contents().find("CompareWith"), std::string::npos) << Contents();
  s.CompareWith = "/usr/share/vistrel/Generated/Compressed Data.vtb";
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(LoadSettings(path_, 1280, 1024).CompareWith, s.CompareWith);
  // Ending the comparison empties the key rather than leaving the old path.
  s.CompareWith.clear();
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_NE(Contents().find("\nCompareWith=\n"), std::string::npos) << Contents();
  s.CompareWith = "/tmp/two\nlines";
  ASSERT_TRUE(SaveSettings(path_, s));
  EXPECT_EQ(LoadSettings(path_, 1280, 1024).CompareWith, "");
}

}  // namespace
