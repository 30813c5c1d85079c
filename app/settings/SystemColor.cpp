#include "SystemColor.h"

#include <array>

namespace {

struct TSystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

constexpr TSystemColor kButtonFace{QPalette::Active, QPalette::Button};

// Windows system colour indices 0..30 and the palette entry closest in
// meaning. The caption colours map to the selection colours, which is what
// themes derive them from; the inactive ones to the inactive group.
constexpr std::array<TSystemColor, 31> kSystemColors{{
    {QPalette::Active, QPalette::Midlight},           //  0 scroll bar
    {QPalette::Active, QPalette::Dark},               //  1 desktop
    {QPalette::Active, QPalette::Highlight},          //  2 active caption
    {QPalette::Inactive, QPalette::Highlight},        //  3 inactive caption
    {QPalette::Active, QPalette::Window},             //  4 menu
    {QPalette::Active, QPalette::Base},               //  5 window background
    {QPalette::Active, QPalette::Shadow},             //  6 window frame
    {QPalette::Active, QPalette::WindowText},         //  7 menu text
    {QPalette::Active, QPalette::Text},               //  8 window text
    {QPalette::Active, QPalette::HighlightedText},    //  9 caption text
    {QPalette::Active, QPalette::Button},             // 10 active border
    {QPalette::Active, QPalette::Button},             // 11 inactive border
    {QPalette::Active, QPalette::Mid},                // 12 application workspace
    {QPalette::Active, QPalette::Highlight},          // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},    // 14 highlighted text
    kButtonFace,                                      // 15 button face
    {QPalette::Active, QPalette::Dark},               // 16 button shadow
    {QPalette::Disabled, QPalette::Text},             // 17 grey (disabled) text
    {QPalette::Active, QPalette::ButtonText},         // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive caption text
    {QPalette::Active, QPalette::Light},              // 20 button highlight
    {QPalette::Active, QPalette::Shadow},             // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight},           // 22 3D light
    {QPalette::Active, QPalette::ToolTipText},        // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase},        // 24 tooltip background
    kButtonFace,                                      // 25 unused
    {QPalette::Active, QPalette::Link},               // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},          // 27 active caption gradient
    {QPalette::Inactive, QPalette::Highlight},        // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},          // 29 highlighted menu item
    {QPalette::Active, QPalette::Window},             // 30 menu bar
}};

constexpr std::uint32_t kSystemColorFlag = 0x80000000;

}  // namespace

QColor ColorFromSetting(std::uint32_t value, const QPalette& palette) {
  if ((value & kSystemColorFlag) != 0) {
    const std::uint32_t index = value & 0xFF;
    const TSystemColor entry = index < kSystemColors.size() ? kSystemColors[index] : kButtonFace;
    return palette.color(entry.group, entry.role);
  }
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}
