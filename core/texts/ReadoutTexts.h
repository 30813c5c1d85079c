// The texts the window shows about a histogram: the four status-bar figures
// and the five-line readout for one byte value. Numbers use UserLocale().
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "ByteHistogram.h"

// Names of byte values 0 to 32, shown in the readout instead of the
// character itself.
extern const std::array<const char*, 33> ControlNames;

// The texts of status panels 1 to 4: "Data Size: ", "Data Density: ",
// "Barwidth: ", "Y: ". A histogram whose peak is 0 gives zero figures.
std::array<QString, 4> StatusTexts(const ByteHistogram& histogram, bool ignoreZero, int barWidth);

// The readout of byte value v: count, value in decimal and hexadecimal, its
// character or control name, and its share, one a line, lines separated by
// CR LF. "n/a" for a value outside 0..255.
QString HoverText(const ByteHistogram& histogram, int v);

// The same readout when the graph compares with a reference: while reference
// has a Total above 0 a sixth line gives the value's share of it,
// "Reference: 1.23%", in the form of the Percent line; otherwise exactly the
// five lines above.
QString HoverText(const ByteHistogram& histogram, int v, const ByteHistogram& reference);

// The same readout when a reference may be chosen but empty (an empty file):
// with one chosen, the sixth line is always there, "Reference: n/a" while
// the reference holds no bytes; without one, the five lines.
QString HoverText(const ByteHistogram& histogram, int v, const std::optional<ByteHistogram>& reference);

// Offsets [begin, end) as "0x1000-0x2FFF": hexadecimal, the last offset
// included. A range of one byte is "0x1000-0x1000".
QString HexRangeText(std::uint64_t begin, std::uint64_t end);

// The readout of a part of the entropy map: its offsets in hexadecimal and in
// decimal, and its entropy in bits per byte (negative: "n/a"), one a line,
// lines separated by CR LF.
QString MapHoverText(std::uint64_t begin, std::uint64_t end, double entropy);

// The character of byte value v (0..255) in Windows-1252, the 8-bit code page
// of the program's texts; U+FFFD for the five positions it leaves unassigned.
QChar Cp1252Char(int v);
