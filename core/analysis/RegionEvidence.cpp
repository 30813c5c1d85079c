#include "RegionEvidence.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <string>
#include <utility>

#include "Divergence.h"
#include "Regions.h"
#include "VectorLog.h"
#include "WindowTally.h"

namespace {

constexpr bool IsBase64(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '\n' || c == '\r';
}

constexpr bool IsTextAscii(std::uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

// The classes of byte values a window's counts are summed by, as bits.
enum : std::size_t { kAsciiText, kBase64, kUpper, kLower, kDigit, kClasses };
// Each class as ~0 for the values in it, a mask to add counts by.
constexpr std::array<std::array<std::uint32_t, 256>, kClasses> kClassMasks = [] {
  std::array<std::array<std::uint32_t, 256>, kClasses> masks{};
  for (unsigned c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    const bool in[kClasses] = {IsTextAscii(b), IsBase64(b), c >= 'A' && c <= 'Z', c >= 'a' && c <= 'z',
                               c >= '0' && c <= '9'};
    for (std::size_t k = 0; k < kClasses; ++k) masks[k][c] = in[k] ? ~0u : 0u;
  }
  return masks;
}();

// Whether unit is a character of running text: printable ASCII and line
// breaks, the letters and punctuation of the scripts of the world's
// languages, CJK, kana, Hangul and full-width forms. Controls, private use,
// surrogates, noncharacters and the rarer symbol blocks are not.
constexpr bool IsTextUnit(std::uint16_t u) {
  if (u < 0x80) return IsTextAscii(static_cast<std::uint8_t>(u));
  return (u >= 0xA0 && u < 0x250) || (u >= 0x370 && u < 0x700) || (u >= 0x900 && u < 0xE80) ||
         (u >= 0x10A0 && u < 0x1100) || (u >= 0x1E00 && u < 0x2070) || (u >= 0x20A0 && u < 0x20D0) ||
         (u >= 0x2100 && u < 0x2200) || (u >= 0x3000 && u < 0x3100) || (u >= 0x3400 && u < 0xA000) ||
         (u >= 0xAC00 && u < 0xD7A4) || (u >= 0xFF00 && u < 0xFFF0);
}

// High bytes that hold a script wider than one block: CJK punctuation and
// kana, the ideographs, Hangul, full-width forms.
constexpr std::array<std::uint8_t, 256> kWideScriptHighs = [] {
  std::array<std::uint8_t, 256> wide{};
  for (int h = 0; h < 256; ++h) wide[h] = h == 0x30 || (h >= 0x34 && h < 0xA0) || (h >= 0xAC && h < 0xD8) || h == 0xFF;
  return wide;
}();

// How many of the 256 units of each high byte are text: all of them (the
// high bytes inside a script's block), none, or some, for the eight high
// bytes where a block starts or ends: 0 (ASCII and Latin-1), 0x02, 0x03,
// 0x0E, 0x10, 0x20, 0xD7 and 0xFF.
constexpr std::array<std::uint16_t, 256> kTextLows = [] {
  std::array<std::uint16_t, 256> lows{};
  for (unsigned u = 0; u < 65536; ++u) lows[u >> 8] += IsTextUnit(static_cast<std::uint16_t>(u));
  return lows;
}();

// The low bytes that are text of a high byte, as two runs (of Count values
// from From each; Count up to 255, so none for 0, 0xD7 and 0xFF, which are
// counted apart): enough for the high bytes where one block ends and the
// next starts, as 0x20 holds punctuation and the currency signs.
constexpr std::array<LowRuns, 256> kTextLowRuns = [] {
  std::array<LowRuns, 256> all{};
  for (unsigned h = 0; h < 256; ++h) {
    int run = 0;
    for (unsigned low = 0; low < 256 && run < 2; ++low) {
      if (!IsTextUnit(static_cast<std::uint16_t>(h << 8 | low))) continue;
      unsigned end = low;
      while (end < 256 && IsTextUnit(static_cast<std::uint16_t>(h << 8 | end))) ++end;
      all[h].From[run] = static_cast<std::uint8_t>(low);
      all[h].Count[run] = static_cast<std::uint8_t>(std::min(end - low, 255u));
      ++run;
      low = end;
    }
  }
  return all;
}();
// Two runs hold them all for every high byte but 0 (never one of a
// reading's most common, which ReadingText looks at one by one).
static_assert([] {
  for (unsigned h = 1; h < 256; ++h) {
    if (kTextLows[h] < 256 && kTextLowRuns[h].Count[0] + kTextLowRuns[h].Count[1] != kTextLows[h]) return false;
  }
  return true;
}());

// The high bytes all of whose units are text and which hold a wide script:
// their units count in every reading (~0, a mask to add by).
constexpr std::array<std::uint32_t, 256> kWideTextHighs = [] {
  std::array<std::uint32_t, 256> mask{};
  for (std::size_t h = 0; h < 256; ++h) mask[h] = kWideScriptHighs[h] && kTextLows[h] == 256 ? ~0u : 0u;
  return mask;
}();

// The units of w read from offset align (0 or 1) in one byte order that
// are text of one script: a character of text whose high byte is 0 (ASCII,
// which every script's text uses for spaces, digits and punctuation), one
// of the two most common other high bytes (a script's block, as Cyrillic's
// 0x04), or that of a wide script. highs counts the reading's high bytes;
// always counts its text units of high bytes 0, 0xD7 and 0xFF, the high
// bytes always taken whose units are only partly text.
std::uint64_t ReadingText(std::span<const std::uint8_t> w, std::size_t align, bool bigEndian,
                          const std::array<std::uint32_t, 256>& highs, std::uint64_t always, CountKernel kernel) {
  const auto [first, second] = MostCommonHighs(highs, kernel);
  // Of a high byte all of whose units are text, every unit counts.
  std::uint32_t wide = 0;  // under 2^31 units in a window
  for (std::size_t h = 0; h < 256; ++h) wide += highs[h] & kWideTextHighs[h];
  std::uint64_t text = always + wide;
  for (const std::size_t h : {first, second}) text += !kWideScriptHighs[h] && kTextLows[h] == 256 ? highs[h] : 0;
  // The most common high bytes may be partly text too (a block's edge, as
  // that of 0x20, the space's, in the other reading of ASCII): the low
  // bytes of each are text in up to two runs, compared for every unit.
  for (const std::size_t h : {first, second}) {
    if (highs[h] == 0 || kTextLows[h] == 0 || kTextLows[h] == 256 || kWideScriptHighs[h]) continue;
    text += CountRunUnits(w, align, bigEndian, static_cast<std::uint8_t>(h), kTextLowRuns[h], kernel);
  }
  return text;
}
// The Jensen-Shannon divergence of two distributions, in double: within
// far less than a millionth of JensenShannonDivergence, whose long double
// logarithms would cost a region more than the rest of its naming.
double QuickDivergence(const ByteCounts& a, const ByteCounts& b) {
  double na = 0, nb = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    na += static_cast<double>(a[v]);
    nb += static_cast<double>(b[v]);
  }
  if (na == 0 || nb == 0) return na == nb ? 0.0 : 1.0;
  std::array<double, 256> p, q, m;
  for (std::size_t v = 0; v < 256; ++v) {
    p[v] = static_cast<double>(a[v]) / na;
    q[v] = static_cast<double>(b[v]) / nb;
    m[v] = p[v] + q[v];
  }
  return std::clamp(1 + (SumXLog2X(p.data(), 256) + SumXLog2X(q.data(), 256) - SumXLog2X(m.data(), 256)) / 2, 0.0, 1.0);
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

}  // namespace

void ByteEvidence::Add(std::span<const std::uint8_t> w) { Add(w, DefaultKernel()); }

void ByteEvidence::Add(std::span<const std::uint8_t> w, CountKernel kernel) {
  if (w.empty()) return;
  const std::size_t n0 = w.size();
  Sampled += n0;
  // The values at even and at odd offsets: together the window's counts,
  // apart the high bytes of its UTF-16 units in either byte order.
  const WindowTally tally = TallyWindow(w, kernel);
  const std::array<std::uint32_t, 256>& even = tally.Even;
  const std::array<std::uint32_t, 256>& odd = tally.Odd;
  std::array<std::uint32_t, 256> counts;
  for (std::size_t c = 0; c < 256; ++c) counts[c] = even[c] + odd[c];

  // Text: printable ASCII, tab and line breaks, and whole UTF-8 sequences;
  // the classes of the byte values summed through masks, without branches.
  std::array<std::uint32_t, kClasses> sums{};
  for (std::size_t k = 0; k < kClasses; ++k) {
    for (std::size_t c = 0; c < 256; ++c) sums[k] += counts[c] & kClassMasks[k][c];
  }
  TextBytes += sums[kAsciiText] + tally.Utf8Bytes;
  NulBytes += counts[0];
  Base64Bytes += sums[kBase64];
  Upper += sums[kUpper];
  Lower += sums[kLower];
  Digits += sums[kDigit];
  LineBreaks += counts['\n'] + counts['\r'];

  // UTF-16: the byte order and alignment that read the most text. From
  // offset 0 the units' high bytes are the odd offsets' (little-endian) or
  // the even ones' but a last odd byte; from offset 1 the even ones' but
  // the first, or the odd ones' but a last byte at an odd offset.
  const std::size_t last = n0 - 1;
  std::array<std::uint32_t, 256> evenPaired = even, oddPaired = odd, evenAfterFirst = even;
  if (last % 2 == 0) --evenPaired[w[last]];
  if (last % 2 == 1) --oddPaired[w[last]];
  --evenAfterFirst[w[0]];
  const std::array<std::uint64_t, 4>& part = tally.PartialText;
  Units += n0 / 2;
  TextUnits += std::max({ReadingText(w, 0, false, odd, part[0], kernel), ReadingText(w, 0, true, evenPaired, part[1], kernel),
                         ReadingText(w, 1, false, evenAfterFirst, part[2], kernel),
                         ReadingText(w, 1, true, oddPaired, part[3], kernel)});

  // Smoothness: the mean step at the stride of 1 to 4 channels, against
  // the mean difference of two bytes drawn independently from the window
  // (2 * sum F(v) (1 - F(v)) over the window's distribution F).
  const double n = static_cast<double>(w.size());
  // Only values from the least to below the greatest that occurs add
  // anything: elsewhere F(v) is 0 or 1, and adding 0 changes no sum.
  std::size_t lowest = 0, highest = 255;
  while (counts[lowest] == 0) ++lowest;
  while (counts[highest] == 0) --highest;
  double pair = 0;
  double below = 0;
  for (std::size_t v = lowest; v < highest; ++v) {
    below += counts[v];
    const double f = below / n;
    pair += 2 * f * (1 - f);
  }
  if (pair < 4 || w.size() < 64) return;  // too plain to say
  double least = pair;
  std::size_t stride = 1;
  for (std::size_t s = 1; s <= 4; ++s) {
    const std::uint64_t sum = tally.Steps[s - 1];
    const double mean = static_cast<double>(sum) / static_cast<double>(w.size() - s);
    if (mean < least * 0.9) {
      least = mean;
      stride = s;
    }
  }
  // A table of wide numbers is smooth in its low bytes only; pixels in each
  // colour channel (a grey picture has one).
  // The values of one stride and phase are all the window's, or those at
  // its even or odd offsets, already counted, for the strides of one and two.
  auto distinct = [](const std::array<std::uint32_t, 256>& c) {
    return static_cast<std::size_t>(std::count_if(c.begin(), c.end(), [](std::uint32_t k) { return k != 0; }));
  };
  int varied = 0;
  for (std::size_t phase = 0; phase < stride; ++phase) {
    std::size_t values = 0;
    if (stride <= 2) {
      values = distinct(stride == 1 ? counts : phase == 0 ? even : odd);
    } else {
      // Stores of a flag, which wait on nothing, unlike setting bits.
      std::array<std::uint8_t, 256> seen{};
      for (std::size_t i = phase; i < w.size(); i += stride) seen[w[i]] = 1;
      for (const std::uint8_t flag : seen) values += flag;
    }
    varied += values >= (stride == 1 ? 32u : 12u);
  }
  // Grey is one channel, RGB three, RGBA four of which alpha may stay
  // still; two (16-bit numbers) is a table's width, not a picture's.
  const bool pixelLike = stride == 1 ? varied == 1 : stride != 2 && varied + 1 >= static_cast<int>(stride);
  ++PixelWindows;
  StepDifference += least * n;
  PairDifference += pair * n;
  if (least < 0.5 * pair && pixelLike) ++SmoothWindows;
}

void ByteEvidence::Add(const ByteEvidence& o) {
  Sampled += o.Sampled;
  TextBytes += o.TextBytes;
  NulBytes += o.NulBytes;
  Base64Bytes += o.Base64Bytes;
  Upper += o.Upper;
  Lower += o.Lower;
  Digits += o.Digits;
  LineBreaks += o.LineBreaks;
  Units += o.Units;
  TextUnits += o.TextUnits;
  StepDifference += o.StepDifference;
  PairDifference += o.PairDifference;
  PixelWindows += o.PixelWindows;
  SmoothWindows += o.SmoothWindows;
}

std::array<std::uint64_t, kEvidenceSamples> EvidenceWindows(std::uint64_t length, std::size_t& count) {
  std::array<std::uint64_t, kEvidenceSamples> starts{};
  if (length <= kEvidenceWindow * kEvidenceSamples) {
    count = static_cast<std::size_t>((length + kEvidenceWindow - 1) / kEvidenceWindow);
    for (std::size_t i = 0; i < count; ++i) starts[i] = i * kEvidenceWindow;
    return starts;
  }
  count = kEvidenceSamples;
  // Evenly spread, none at the very edges, where a seam a few bytes off
  // puts a neighbour's bytes.
  const std::uint64_t span = length - kEvidenceWindow;
  for (std::size_t i = 0; i < count; ++i) starts[i] = span * (2 * i + 1) / (2 * kEvidenceSamples);
  return starts;
}

KindVerdict JudgeKind(const ByteFigures& figures, const ByteHistogram& counts,
                      const std::optional<ClosestTable>& closest, const ClosestTableFinder& tables,
                      const ByteEvidence* evidence) {
  constexpr std::size_t kKinds = 10;
  std::array<double, kKinds> score{};
  auto at = [&](RegionKind kind) -> double& { return score[static_cast<std::size_t>(kind)]; };
  if (figures.Distinct == 1) return {RegionKind::Constant, RegionKind::Other, 1.0};

  // What the counts say: how near the shipped tables of code and padded
  // binary lie, and the entropy.
  auto nearness = [&](std::string_view title) {
    for (const ReferenceTable& table : tables.Tables()) {
      if (table.Title != title) continue;
      const double near = Clamp01(1.5 - QuickDivergence(counts.Counts, table.Histogram.Counts) / 0.2);
      return closest && closest->Table == &table ? std::max(near, 0.6) : near;
    }
    return 0.0;
  };
  // High entropy: 0.5 at 7.5 bits per byte, sure from 7.8.
  const double high = Clamp01((figures.Entropy - 7.2) / 0.6);
  at(RegionKind::MachineCode) = nearness("Machine Code") * (1 - high);
  at(RegionKind::PaddedBinary) = nearness("Zero-Padded Binary") * (1 - high);

  if (evidence && evidence->Sampled > 0) {
    const ByteEvidence& e = *evidence;
    const double sampled = static_cast<double>(e.Sampled);
    const double nulShare = static_cast<double>(e.NulBytes) / sampled;
    // NUL separates the strings of a string table: up to a fifth is text.
    const double textShare = (static_cast<double>(e.TextBytes) + (nulShare <= 0.2 ? e.NulBytes : 0)) / sampled;
    const double text = Clamp01((textShare - 0.85) / 0.12);
    // The alphabet and nothing else, in lines of forty or more: Base64,
    // not words, identifiers or a configuration (spaces, '_', '#', '.').
    const double base64Share = static_cast<double>(e.Base64Bytes) / sampled;
    const double breaks = static_cast<double>(e.LineBreaks) / sampled;
    const double base64 = Clamp01((base64Share - 0.99) / 0.008) * Clamp01((1.0 / 30 - breaks) / (1.0 / 30 - 1.0 / 50)) *
                          (e.Upper + e.Lower > 0 ? 1.0 : 0.0);
    const double units = static_cast<double>(std::max<std::uint64_t>(e.Units, 1));
    const double utf16 = Clamp01((static_cast<double>(e.TextUnits) / units - 0.8) / 0.15) * (1 - text);
    const double bitmap = e.PixelWindows == 0
                              ? 0
                              : Clamp01((static_cast<double>(e.SmoothWindows) / static_cast<double>(e.PixelWindows) -
                                         0.3) /
                                        0.4) *
                                    Clamp01((0.6 - e.StepDifference / std::max(e.PairDifference, 1.0)) / 0.3) *
                                    (1 - text);
    at(RegionKind::Base64) = base64;
    at(RegionKind::Text) = text * (1 - 0.7 * base64);
    // Pixels with a still alpha channel read as pairs of one high byte;
    // UTF-16 text is never smooth at a pixel's stride.
    at(RegionKind::Utf16Text) = utf16 * (1 - bitmap);
    at(RegionKind::Bitmap) = bitmap;
    const double structured = std::max({text, utf16, bitmap});
    at(RegionKind::MachineCode) *= 1 - structured;
    at(RegionKind::PaddedBinary) *= 1 - structured;
    at(RegionKind::Compressed) = high * (1 - structured);
  } else {
    // Counts alone: the closest table's kind, no surer than half.
    const RegionKind kind = KindOf(figures, closest);
    if (kind != RegionKind::Compressed && kind != RegionKind::RandomLike && kind != RegionKind::Other) {
      at(kind) = std::max(at(kind), 0.75);
    }
    at(RegionKind::Compressed) = high;
  }
  // Compressed or random-like: the chi-square test parts them.
  if (figures.ChiSquareP >= kCompressedChiSquareP) std::swap(at(RegionKind::Compressed), at(RegionKind::RandomLike));

  double best = 0;
  for (std::size_t k = 0; k < kKinds; ++k) best = std::max(best, score[k]);
  at(RegionKind::Other) = 1 - best;
  std::array<std::size_t, kKinds> order{};
  for (std::size_t k = 0; k < kKinds; ++k) order[k] = k;
  // Ties go to Other: a toss-up is no verdict.
  const std::size_t other = static_cast<std::size_t>(RegionKind::Other);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return score[a] > score[b] || (score[a] == score[b] && a == other && b != other);
  });
  // A verdict needs more than half the evidence a kind can have.
  const RegionKind first = static_cast<RegionKind>(order[0]);
  const RegionKind second = static_cast<RegionKind>(order[1]);
  return {first, second, Clamp01(score[order[0]] - score[order[1]])};
}
