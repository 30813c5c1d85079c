#include "RegionBand.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>

#include "FigureTexts.h"
#include "ReadoutTexts.h"
#include "UserLocale.h"

namespace {

// Offsets times columns exceed 64 bits for files past 2^50 bytes.
__extension__ using Wide = unsigned __int128;

// The band spans the regions' offsets: a range's regions start at its offset.
std::uint64_t BandStart(const GraphPicture& picture) {
  return picture.Regions.empty() ? 0 : picture.Regions.front().Offset;
}
std::uint64_t BandLength(const GraphPicture& picture) {
  return picture.Regions.empty() ? 0 : picture.Regions.back().Offset + picture.Regions.back().Length - BandStart(picture);
}

std::uint64_t ColumnStart(std::uint64_t length, int width, int x) {
  return static_cast<std::uint64_t>(static_cast<Wide>(length) * static_cast<unsigned>(x) /
                                    static_cast<unsigned>(width));
}

constexpr std::array<RegionKind, 10> kKinds = {RegionKind::Constant,     RegionKind::Text,       RegionKind::Utf16Text,
                                                RegionKind::Base64,       RegionKind::MachineCode, RegionKind::Bitmap,
                                                RegionKind::PaddedBinary, RegionKind::Compressed, RegionKind::RandomLike,
                                                RegionKind::Other};

QFont LegendFont() {
  // The strip's offset labels' font: the same pixels on screen and in files.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

// The kinds the band shows, once each, in the order of the kinds.
void PaintLegend(QPainter& painter, const GraphPicture& picture, const QRect& legend, const QRect& area) {
  const QRect inside = legend & area;
  if (inside.isEmpty()) return;
  const QColor ink = picture.Bars[0];
  painter.fillRect(inside, picture.Back);
  std::array<bool, kKinds.size()> present{};
  for (const BandRegion& region : picture.Regions) present[static_cast<std::size_t>(region.Kind)] = true;
  const QFont font = LegendFont();
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(ink);
  constexpr int kSwatch = 9;
  int x = 2;
  for (const RegionKind kind : kKinds) {
    if (!present[static_cast<std::size_t>(kind)]) continue;
    const QString name = RegionKindText(kind);
    const int width = kSwatch + 3 + metrics.horizontalAdvance(name);
    // A kind that does not fit whole is left out: the readout names it.
    if (x + width > legend.right()) break;
    const QRect swatch(x, legend.top() + (legend.height() - kSwatch) / 2 + 1, kSwatch, kSwatch);
    painter.fillRect(swatch & area, ink);
    painter.fillRect(swatch.adjusted(1, 1, -1, -1) & area, RegionKindColor(kind));
    painter.drawText(QRect(swatch.right() + 4, legend.top() + 1, width, legend.height() - 1),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    x += width + 12;
  }
}

}  // namespace

QString RegionKindText(RegionKind kind) {
  const std::string_view name = RegionKindName(kind);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QColor RegionKindColor(RegionKind kind) {
  switch (kind) {
    case RegionKind::Constant: return QColor(40, 40, 40);         // near black: a fill stands out on the blue
    case RegionKind::Text: return QColor(221, 204, 119);          // sand
    case RegionKind::Utf16Text: return QColor(153, 153, 51);      // olive
    case RegionKind::Base64: return QColor(238, 119, 51);         // orange: far from the default background
    case RegionKind::MachineCode: return QColor(204, 102, 119);   // rose
    case RegionKind::Bitmap: return QColor(68, 170, 153);         // teal
    case RegionKind::PaddedBinary: return QColor(51, 34, 136);    // indigo
    case RegionKind::Compressed: return QColor(170, 68, 153);     // purple
    case RegionKind::RandomLike: return QColor(136, 34, 85);      // wine
    case RegionKind::Other: return QColor(17, 119, 51);           // green
  }
  return QColor(17, 119, 51);
}

int RegionAtColumn(const GraphPicture& picture, int x) {
  const int width = StripWidthOf(picture);
  const std::uint64_t length = BandLength(picture);
  if (x < 0 || x >= width || length == 0) return -1;
  const std::uint64_t relative = ColumnStart(length, width, x);
  if (relative >= length) return -1;
  const std::uint64_t offset = BandStart(picture) + relative;
  // The last region that starts at or before offset.
  const auto after = std::upper_bound(picture.Regions.begin(), picture.Regions.end(), offset,
                                      [](std::uint64_t o, const BandRegion& region) { return o < region.Offset; });
  if (after == picture.Regions.begin()) return -1;
  return static_cast<int>(after - picture.Regions.begin()) - 1;
}

BandRegion BandRegionOf(const Region& region) {
  BandRegion band;
  band.Offset = region.Offset;
  band.Length = region.Length;
  band.Kind = region.Kind;
  band.Fill = region.Fill;
  band.Entropy = region.Figures.Entropy;
  band.ChiSquareP = region.Figures.ChiSquareP;
  band.Closest = region.Closest;
  band.ClosestDivergence = region.ClosestDivergence;
  if (region.Kind == RegionKind::MachineCode && region.Isa) band.Isa = InstructionSetText(region.Isa);
  band.Confidence = region.Confidence;
  band.Second = region.Second;
  band.Type = region.Type;
  return band;
}

std::vector<BandRegion> BandRegionsOf(const std::vector<Region>& regions) {
  std::vector<BandRegion> band;
  band.reserve(regions.size());
  for (const Region& region : regions) band.push_back(BandRegionOf(region));
  return band;
}

QString RegionHoverText(const BandRegion& region) {
  const QLocale locale = UserLocale();
  QString text = QStringLiteral("Region: ") + HexRangeText(region.Offset, region.Offset + region.Length) +
                 QStringLiteral("\nLength: ") + locale.toString(static_cast<qulonglong>(region.Length)) +
                 QStringLiteral(" bytes\nKind: ") +
                 RegionKindText(region.Kind);
  if (region.Kind == RegionKind::Constant && region.Fill >= 0) {
    text += QStringLiteral(" (fill 0x%1)").arg(QString::number(region.Fill, 16).toUpper().rightJustified(2, u'0'));
  }
  text += QStringLiteral("\nEntropy: ") + locale.toString(region.Entropy, 'f', 2) + QStringLiteral(" bits per byte");
  text += QStringLiteral("\nChi-square p: ") + locale.toString(region.ChiSquareP, 'f', 4);
  text += QStringLiteral("\nClosest: ");
  text += region.Closest.empty() ? QStringLiteral("n/a")
                                 : QString::fromLocal8Bit(region.Closest) + QStringLiteral(" (divergence ") +
                                       FormatDivergence(region.ClosestDivergence, 3) + u')';
  text += QStringLiteral("\nConfidence: ") + locale.toString(region.Confidence, 'f', 2) + QStringLiteral(" (next: ") +
          RegionKindText(region.Second) + u')';
  if (!region.Type.empty()) text += QStringLiteral("\nType: ") + QString::fromStdString(region.Type);
  if (!region.Isa.empty()) text += QStringLiteral("\nISA: ") + QString::fromStdString(region.Isa);
  return text;
}

void PaintRegionBand(QPainter& painter, const GraphPicture& picture, int height, const QRect& area) {
  if (!picture.RegionBand) return;
  PaintLegend(painter, picture, RegionLegendRect(picture, height), area);
  const QRect band = RegionBandRect(picture, height);
  const QRect inside = band & area;
  if (inside.isEmpty()) return;
  const QColor ink = picture.Bars[0];
  painter.fillRect(inside, picture.Back);
  // A line in the ink above the band parts it from what is above.
  painter.fillRect(QRect(inside.left(), band.top(), inside.width(), 1) & area, ink);
  // The colours lie between ink lines (the strip's top line below, when it
  // is there), so that no kind's colour melts into the background.
  const QRect colours(inside.left(), band.top() + 2, inside.width(), band.height() - 3);
  painter.fillRect(QRect(inside.left(), band.bottom(), inside.width(), 1) & area, ink);
  // Runs of columns of one region are filled at once.
  struct Run {
    int Left, Right, Region;
  };
  // Three columns either side of the part painted decide its seams (below);
  // PaintGraph clips to the part.
  std::vector<Run> runs;
  const int last = std::min(inside.right() + 3, StripWidthOf(picture) - 1);
  for (int x = std::max(inside.left() - 3, 0); x <= last; ++x) {
    const int region = RegionAtColumn(picture, x);
    if (!runs.empty() && runs.back().Region == region) {
      runs.back().Right = x + 1;
    } else {
      runs.push_back({x, x + 1, region});
    }
  }
  for (const Run& run : runs) {
    if (run.Region < 0) continue;
    painter.fillRect(QRect(run.Left, colours.top(), run.Right - run.Left, colours.height()),
                     RegionKindColor(picture.Regions[static_cast<std::size_t>(run.Region)].Kind));
    // An unsure verdict is hatched in the ink: a kind to check, not to trust.
    if (picture.Regions[static_cast<std::size_t>(run.Region)].Confidence < kSureConfidence) {
      QColor hatch = ink;
      hatch.setAlpha(150);
      painter.fillRect(QRect(run.Left, colours.top(), run.Right - run.Left, colours.height()),
                       QBrush(hatch, Qt::BDiagPattern));
    }
  }
  // A seam between two regions wide enough to spare a column is drawn in
  // ink, so that neighbours of one kind stay apart.
  const auto wide = [](const Run& run) { return run.Right - run.Left >= 3; };
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (runs[i - 1].Region >= 0 && runs[i].Region >= 0 && wide(runs[i - 1]) && wide(runs[i])) {
      painter.fillRect(QRect(runs[i].Left, colours.top(), 1, colours.height()), ink);
    }
  }
  // The selection is tinted as on the strip.
  if (picture.SelectionBegin < picture.SelectionEnd) {
    QColor tint = picture.Mark;
    tint.setAlpha(80);
    const int width = StripWidthOf(picture);
    const std::uint64_t start = BandStart(picture);
    const std::uint64_t length = BandLength(picture);
    for (int x = inside.left(); x <= inside.right() && length > 0; ++x) {
      const std::uint64_t begin = ColumnStart(length, width, x);
      const std::uint64_t end = std::max(ColumnStart(length, width, x + 1), begin + 1);
      if (begin < length && start + begin < picture.SelectionEnd && picture.SelectionBegin < start + end) {
        painter.fillRect(QRect(x, colours.top(), 1, colours.height()), tint);
      }
    }
  }
}
