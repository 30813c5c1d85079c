// The byte-pair map: a 256 x 256 picture of how often byte b follows byte a,
// x the first byte (0 at the left), y the second (0 at the top), brighter for
// more, on a log scale. The window's Byte Pairs view and vistrel-stat
// --digram draw the same pixels.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

// The grey level of a pair counted count times when the most frequent pair
// was counted most times: 0 (black) for none, else 48 to 255 on a log
// scale, so that every pair present stays visible beside the most frequent.
int PairMapLevel(std::uint64_t count, std::uint64_t most);

// One pixel per pair; a null image unless pairs holds 65536 counts.
QImage PairMapImage(const std::vector<std::uint64_t>& pairs);

// The map scaled to size (each cell a block of pixels, no smoothing) as PNG
// file bytes; empty when the size is empty or too large, or pairs wrong.
QByteArray PairMapPng(const std::vector<std::uint64_t>& pairs, const QSize& size);
