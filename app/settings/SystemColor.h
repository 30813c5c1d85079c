// Colours as the settings file stores them, turned into colours to draw with.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// A stored colour is 0x00BBGGRR, red in the lowest byte; the high byte is
// ignored while the top bit is clear. With the top bit set, the lowest byte
// is the index of a Windows system colour (15 = the face of buttons, 5 = the
// background of windows, ...), which is taken from the nearest role of
// palette; an index without a counterpart gives the button colour.
QColor ColorFromSetting(std::uint32_t value, const QPalette& palette);
