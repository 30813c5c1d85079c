// What the graph shows: a histogram and the options that decide its look.
// A plain value: the window, picture files and the command-line tool each
// fill one and hand it to the painter (GraphPainter.h).
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteHistogram.h"

enum class RegionKind;  // Regions.h

// The entropy of consecutive blocks of a file, as a count records it.
struct EntropyMapData {
  // Bits per byte, 0..8, one per block of Length bytes from offset 0 cut
  // into Entropy.size() blocks by BlockGrid's rule.
  std::vector<double> Entropy;
  std::uint64_t Length = 0;

  friend bool operator==(const EntropyMapData&, const EntropyMapData&) = default;
};

// A region of the file as the regions band draws it and its readout names it
// (see Regions.h for what the figures mean).
struct BandRegion {
  std::uint64_t Offset = 0;  // in the file
  std::uint64_t Length = 0;
  RegionKind Kind{};
  int Fill = -1;  // the one value of a constant region, else -1
  double Entropy = 0;
  double ChiSquareP = 1;
  std::string Closest;  // the closest table's title; empty without tables
  double ClosestDivergence = 0;
  std::string Isa;  // a code region's instruction set (InstructionSetText); empty for others
  double Confidence = 1;  // of Kind, 0 to 1; below kSureConfidence the band hatches it
  RegionKind Second{};    // the runner-up kind
  std::string Type;       // what libmagic says of a region a signature starts

  friend bool operator==(const BandRegion&, const BandRegion&) = default;
};

// How a count becomes a bar height. The numbers are the ones config.ini
// stores.
enum class GraphScale : int { Linear = 0, SquareRoot = 1, Logarithmic = 2 };
inline constexpr int kGraphScales = 3;

struct GraphPicture {
  ByteHistogram Histogram;
  bool IgnoreZero = false;  // value 0 takes no part in finding the peak
  int BarWidth = 4;         // pixels per bar, 1..64
  GraphScale Scale = GraphScale::Linear;
  bool Ruler = false;       // a strip of ticks and hex labels under the bars
  // Count gridlines with their labels behind the bars of the square-root and
  // logarithmic scales (see CountGridLines); the window and its pictures
  // draw them.
  bool CountGrid = false;
  // The window's gridlines: their labels never cover a bar (each stands on
  // its line where the bars are lower, or is left out), and with CountAxis
  // the lines are dotted across the bars they cross and their counts are
  // left to the axis beside the bars (CountAxis.h). The window and
  // vistrel-stat --png set it; the count axis is the window's alone.
  bool ClearGrid = false;
  bool CountAxis = false;

  QColor Back{127, 191, 223};
  QColor Bars[2] = {QColor(128, 64, 32), QColor(135, 75, 45)};  // even, odd values
  // Drawn beyond the last bar when the picture is wider than 256 bars.
  QColor Outside{127, 191, 223};

  int MarkedValue = -1;  // a value 0..255 drawn highlighted, -1 for none
  QColor Mark{0, 120, 215};

  // The entropy map strip under the bars (below the ruler): one column per
  // pixel, its height and colour the entropy of the offsets under it, with
  // the file offsets it spans labelled under it. An empty map draws an empty
  // strip.
  bool MapStrip = false;
  EntropyMapData Map;
  // A colour bar of the strip's scale, 0 to 8 bits a byte, in the offsets'
  // row left of the end's offset (the window shows it; pictures written to
  // files keep their long-standing look). Left out where the row has no
  // room for it beside the start's and end's offsets.
  bool MapLegend = false;
  // Offsets [SelectionBegin, SelectionEnd) are highlighted on the strip;
  // none when the range is empty.
  std::uint64_t SelectionBegin = 0;
  std::uint64_t SelectionEnd = 0;

  // A histogram to compare with, drawn over the bars as a step outline.
  // While it has a Total above 0, bars and outline are scaled as shares of
  // their own totals, against the larger of the two peak shares, so files of
  // any sizes compare. A default (empty) reference draws nothing and leaves
  // the bars as they are.
  ByteHistogram Reference;
  QColor ReferenceColor{210, 0, 210};
  // A chevron at the top of each value whose outline is cut there, being
  // taller than the full height (see ReferenceCut); the window draws them,
  // pictures written to files keep their long-standing look.
  bool ReferenceCutSign = false;
  // A reference is chosen, though it may be empty (an empty file): the
  // readout then says it has no share to give. A Reference with a Total
  // above 0 is chosen either way.
  bool ReferenceChosen = false;

  // A pinned value (-1 for none): with Occurrences, its count in each block
  // of the map (blocks as Map's), the strip shows where in the file it lies
  // instead of the entropy. FoundOffset (when below Map.Length) is marked on
  // the strip: the occurrence last found.
  int PinnedValue = -1;
  std::vector<std::uint64_t> Occurrences;
  std::uint64_t FoundOffset = ~std::uint64_t{0};
  QColor OccurrenceColor{255, 140, 0};

  // The regions band over the entropy strip (above the strip when it is
  // shown, else at the foot): one column per pixel, coloured by the kind of
  // the region under it, with a legend of the kinds above it. Regions are in
  // file order from offset 0; the band's x axis is the offsets they cover,
  // as the strip's is the map's. Empty regions draw an empty band.
  bool RegionBand = false;
  std::vector<BandRegion> Regions;

  // The width in pixels of the file strips (the regions' legend and band, the
  // entropy map and its offsets), whose x axis is the file, not the values;
  // 0 for the bars' width (GraphWidth). The window gives them its own width,
  // whatever the bar width, and keeps them in place while the bars scroll.
  int StripWidth = 0;

  // Later layers add their data here; a default-constructed member must
  // draw nothing.

  friend bool operator==(const GraphPicture&, const GraphPicture&) = default;
};

// The height in pixels of the ruler strip, when shown.
inline constexpr int kRulerHeight = 16;

// The height in pixels of the entropy map strip, when shown.
inline constexpr int kMapStripHeight = 40;

// The height in pixels of the strip's offset labels, under it.
inline constexpr int kMapOffsetsHeight = 14;

// The heights in pixels of the regions band and of its legend, when shown.
inline constexpr int kRegionBandHeight = 12;
inline constexpr int kRegionLegendHeight = 14;

// 256 bars of the picture's width.
int GraphWidth(const GraphPicture& picture);

// The width of the file strips: StripWidth, else GraphWidth.
int StripWidthOf(const GraphPicture& picture);

// The top of the file strips (the first row under the ruler, or under the
// bars without it): the rows from there down show the file.
int FileStripsTop(const GraphPicture& picture, int height);

// The height left for the bars in a picture of the given total height.
int BarsHeight(const GraphPicture& picture, int height);

// The strips under the bars, top to bottom: the ruler of byte values right
// under the bars, then the regions' legend and band, then the entropy map and
// its offset labels; the band's and the map's x axis is the file's offsets.
// Each is empty when not shown.
QRect RulerRect(const GraphPicture& picture, int height);
QRect RegionLegendRect(const GraphPicture& picture, int height);
QRect RegionBandRect(const GraphPicture& picture, int height);
QRect MapStripRect(const GraphPicture& picture, int height);
QRect MapOffsetsRect(const GraphPicture& picture, int height);

// The height of value v's bar (0..255) when the bars have barsHeight pixels.
// Linear: count / peak of barsHeight, truncated; square root and logarithmic
// scale sqrt(count) and log(1 + count) against those of the peak, and any
// count above 0 is at least 1 pixel high there. In every scale a bar is at
// most barsHeight (a value above the peak, possible with IgnoreZero, stands
// full height) and with no peak every count above 0 stands full height.
// With a reference, counts are weighed as shares of the histogram's total
// and the peak is the larger of the two peak shares (see Reference).
int BarHeight(const GraphPicture& picture, int v, int barsHeight);

// Whether the picture compares with a reference (see Reference).
bool HasReference(const GraphPicture& picture);

// The height in pixels of the reference's outline over value v (0..255):
// the value's share of the reference, scaled as BarHeight scales the bars
// of the same picture; 0 without a reference. With an empty histogram the
// reference is scaled against its own peak.
int ReferenceHeight(const GraphPicture& picture, int v, int barsHeight);

// Whether the reference's outline over value v stands above the full
// height and is cut at the top: its share, as a count of the shown
// histogram, is above the peak the bars are scaled to (possible with
// IgnoreZero, where value 0 takes no part in either peak).
bool ReferenceCut(const GraphPicture& picture, int v);

// BarHeight and ReferenceHeight of every value, with the peaks looked at
// once rather than once a value: what a painting of many bars wants.
std::array<int, 256> BarHeights(const GraphPicture& picture, int barsHeight);
std::array<int, 256> ReferenceHeights(const GraphPicture& picture, int barsHeight);

// A count gridline of the square-root and logarithmic scales, whose bar
// heights no longer read as proportions: the count, and the height above the
// bars' bottom of a bar of that count.
struct CountGridLine {
  std::uint64_t Count = 0;
  int Height = 0;
  friend bool operator==(const CountGridLine&, const CountGridLine&) = default;
};

// The gridlines of a picture whose bars have barsHeight pixels, lowest
// first: round counts below the peak (powers of ten on the logarithmic scale;
// 1, 2 and 5 times a power of ten on the square-root scale), each at least
// kGridGap pixels above the one below it (the first above the bottom) and
// kGridGap / 2 below the top. None without CountGrid, on the linear scale
// or without a peak.
inline constexpr int kGridGap = 24;
std::vector<CountGridLine> CountGridLines(const GraphPicture& picture, int barsHeight);

// The ticks of the count axis beside the bars, lowest first: on the
// square-root and logarithmic scales the gridlines' counts (as if CountGrid
// were on), on the linear scale the multiples of the smallest round step
// (1, 2 or 5 times a power of ten) whose ticks stand kGridGap pixels apart,
// below the top as the gridlines are. None without a peak.
std::vector<CountGridLine> CountAxisTicks(const GraphPicture& picture, int barsHeight);

// The count a bar height pixels high stands for, in the picture's scale: the
// inverse of BarHeight's scaling (0 at 0, the peak at barsHeight).
double CountAtHeight(const GraphPicture& picture, int height, int barsHeight);

// A gridline's label: the count with k, M, G or T for a thousand, a
// million, ... ("500", "2k", "10M"); the same in every locale.
QString CountGridLabel(std::uint64_t count);

// The byte value under picture column x; -1 outside 0..255.
int ValueAt(const GraphPicture& picture, int x);
