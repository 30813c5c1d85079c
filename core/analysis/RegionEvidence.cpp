#include "RegionEvidence.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <string>

#include "Divergence.h"
#include "Regions.h"

namespace {

bool IsBase64(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '\n' || c == '\r';
}

bool IsTextAscii(std::uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

// The bytes of window that are text: printable ASCII, tab and line breaks,
// and the bytes of whole, well-formed UTF-8 sequences.
std::uint64_t TextBytesOf(std::span<const std::uint8_t> w) {
  std::uint64_t text = 0;
  for (std::size_t i = 0; i < w.size();) {
    const std::uint8_t c = w[i];
    if (c < 0x80) {
      text += IsTextAscii(c);
      ++i;
      continue;
    }
    const std::size_t length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    std::size_t k = 1;
    while (length && k < length && i + k < w.size() && (w[i + k] & 0xC0) == 0x80) ++k;
    if (length && k == length) {
      text += length;
      i += length;
    } else {
      ++i;
    }
  }
  return text;
}

// Whether unit is a character of running text: printable ASCII and line
// breaks, the letters and punctuation of the scripts of the world's
// languages, CJK, kana, Hangul and full-width forms. Controls, private use,
// surrogates, noncharacters and the rarer symbol blocks are not.
bool IsTextUnit(std::uint16_t u) {
  if (u < 0x80) return IsTextAscii(static_cast<std::uint8_t>(u));
  return (u >= 0xA0 && u < 0x250) || (u >= 0x370 && u < 0x700) || (u >= 0x900 && u < 0xE80) ||
         (u >= 0x10A0 && u < 0x1100) || (u >= 0x1E00 && u < 0x2070) || (u >= 0x20A0 && u < 0x20D0) ||
         (u >= 0x2100 && u < 0x2200) || (u >= 0x3000 && u < 0x3100) || (u >= 0x3400 && u < 0xA000) ||
         (u >= 0xAC00 && u < 0xD7A4) || (u >= 0xFF00 && u < 0xFFF0);
}

// High bytes that hold a script wider than one block: CJK punctuation and
// kana, the ideographs, Hangul, full-width forms.
bool IsWideScriptHigh(std::uint8_t high) {
  return high == 0x30 || (high >= 0x34 && high < 0xA0) || (high >= 0xAC && high < 0xD8) || high == 0xFF;
}

// The code units of w in one byte order from an alignment that are text
// of one script: a character of text whose high byte is 0 (ASCII, which
// every script's text uses for spaces, digits and punctuation), one of the
// two most common other high bytes (a script's block, as Cyrillic's 0x04),
// or that of a wide script.
std::uint64_t TextUnitsOf(std::span<const std::uint8_t> w, bool bigEndian, std::size_t align) {
  std::array<std::uint32_t, 256> highs{};
  auto unit = [&](std::size_t i) {
    return bigEndian ? static_cast<std::uint16_t>(w[i] << 8 | w[i + 1]) : static_cast<std::uint16_t>(w[i + 1] << 8 | w[i]);
  };
  for (std::size_t i = align; i + 1 < w.size(); i += 2) ++highs[unit(i) >> 8];
  std::size_t first = 1, second = 2;
  for (std::size_t h = 1; h < 256; ++h) {
    if (highs[h] > highs[first]) {
      second = first;
      first = h;
    } else if (h != first && highs[h] > highs[second]) {
      second = h;
    }
  }
  std::uint64_t text = 0;
  for (std::size_t i = align; i + 1 < w.size(); i += 2) {
    const std::uint16_t u = unit(i);
    const std::size_t high = u >> 8;
    text += IsTextUnit(u) && (high == 0 || high == first || high == second || IsWideScriptHigh(static_cast<std::uint8_t>(high)));
  }
  return text;
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

}  // namespace

void ByteEvidence::Add(std::span<const std::uint8_t> w) {
  if (w.empty()) return;
  Sampled += w.size();
  TextBytes += TextBytesOf(w);
  std::array<std::uint32_t, 256> counts{};
  for (const std::uint8_t c : w) ++counts[c];
  NulBytes += counts[0];
  for (std::size_t c = 0; c < 256; ++c) {
    if (IsBase64(static_cast<std::uint8_t>(c))) Base64Bytes += counts[c];
    if (c >= 'A' && c <= 'Z') Upper += counts[c];
    if (c >= 'a' && c <= 'z') Lower += counts[c];
    if (c >= '0' && c <= '9') Digits += counts[c];
  }
  LineBreaks += counts['\n'] + counts['\r'];

  // UTF-16: the byte order and alignment that read the most text.
  std::uint64_t best = 0;
  for (const bool big : {false, true}) {
    for (const std::size_t align : {0u, 1u}) best = std::max(best, TextUnitsOf(w, big, align));
  }
  Units += w.size() / 2;
  TextUnits += best;

  // Smoothness: the mean step at the stride of 1 to 4 channels, against
  // the mean difference of two bytes drawn independently from the window
  // (2 * sum F(v) (1 - F(v)) over the window's distribution F).
  const double n = static_cast<double>(w.size());
  double pair = 0;
  double below = 0;
  for (std::size_t v = 0; v + 1 < 256; ++v) {
    below += counts[v];
    const double f = below / n;
    pair += 2 * f * (1 - f);
  }
  if (pair < 4 || w.size() < 64) return;  // too plain to say
  double least = pair;
  std::size_t stride = 1;
  for (std::size_t s = 1; s <= 4; ++s) {
    std::uint64_t sum = 0;
    for (std::size_t i = s; i < w.size(); ++i) sum += static_cast<std::uint64_t>(std::abs(int{w[i]} - int{w[i - s]}));
    const double mean = static_cast<double>(sum) / static_cast<double>(w.size() - s);
    if (mean < least * 0.9) {
      least = mean;
      stride = s;
    }
  }
  // A table of wide numbers is smooth in its low bytes only; pixels in each
  // colour channel (a grey picture has one).
  int varied = 0;
  for (std::size_t phase = 0; phase < stride; ++phase) {
    std::bitset<256> seen;
    for (std::size_t i = phase; i < w.size(); i += stride) seen.set(w[i]);
    varied += seen.count() >= (stride == 1 ? 32u : 12u);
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
      const double near = Clamp01(1.5 - JensenShannonDivergence(counts.Counts, table.Histogram.Counts) / 0.2);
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
