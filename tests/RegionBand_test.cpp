/*
 * Checks the band of coloured regions drawn under a graph's bars, from the column arithmetic to
 * the painted pixels and the hover text. The tests build a picture from a few hand-made regions,
 * ask the layout functions where the band, legend and strip lie, then render the picture and read
 * pixels at those places. Regions are given in offset order without gaps, so expected columns
 * follow from their lengths alone.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <set>

#include "GraphPainter.h"
#include "LocaleGuard.h"
#include "PaintedInPieces.h"
#include "RegionBand.h"

namespace {

// Fields not set here keep the defaults of BandRegion; a test that depends on confidence, fill or
// figures sets them itself.
BandRegion Part(std::uint64_t offset, std::uint64_t length, RegionKind kind) {
  BandRegion region;
  region.Offset = offset;
  region.Length = length;
  region.Kind = kind;
  return region;
}

// A picture 1024 columns wide (bar width 4) with the given regions.
GraphPicture BandPicture(std::vector<BandRegion> regions, bool map = false) {
  GraphPicture picture;
  picture.BarWidth = 4;
  picture.RegionBand = true;
  picture.Regions = std::move(regions);
  picture.MapStrip = map;
  return picture;
}

TEST(RegionBandTest, ColumnsNameTheRegionAtTheirFirstOffset) {
  // A range's regions: the band starts at the first region's offset.
  const GraphPicture range = BandPicture({Part(0x1000, 1024, RegionKind::Constant),
                                          Part(0x1400, 2048, RegionKind::Text),
                                          Part(0x1C00, 1024, RegionKind::RandomLike)});
  const GraphPicture small = BandPicture({Part(0, 10, RegionKind::Text), Part(10, 90, RegionKind::Other)});
  struct Case {
    const char* what;
    // A reference, so the pictures must outlive the table; both are locals declared before it.
    const GraphPicture& picture;
    int x;
    int region;
  };
  // The 4096 bytes of the range give 4 bytes a column: column 255 starts at byte 1020, still in
  // the first region, and column 256 at byte 1024, where the second begins. The small picture has
  // 100 bytes for 1024 columns, so a byte spans several: 102 * 100 / 1024 rounds down to 9 and 103
  // * 100 / 1024 to 10.
  const Case cases[] = {
      {"first column", range, 0, 0},
      {"last column of the first region", range, 255, 0},
      {"first column of the second", range, 256, 1},
      {"last column", range, 1023, 2},
      {"left of the band", range, -1, -1},
      {"right of the band", range, 1024, -1},
      {"fewer bytes than columns: the last column of byte 9", small, 102, 0},
      {"fewer bytes than columns: the first of byte 10", small, 103, 1},
      {"fewer bytes than columns: the last column", small, 1023, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RegionAtColumn(c.picture, c.x), c.region);
  }
  // With no regions even a column inside the picture has none to name.
  EXPECT_EQ(RegionAtColumn(BandPicture({}), 0), -1);
}

TEST(RegionBandTest, KindsHaveColoursOfTheirOwnApartFromTheBackground) {
  std::set<QRgb> colours;
  // The loop relies on Other being the last kind; one added after it would go unchecked. The set
  // drops duplicates, so two kinds sharing a colour would make it smaller than 10.
  for (int k = 0; k <= static_cast<int>(RegionKind::Other); ++k) {
    colours.insert(RegionKindColor(static_cast<RegionKind>(k)).rgb());
  }
  EXPECT_EQ(colours.size(), 10u);
  EXPECT_EQ(colours.count(GraphPicture().Back.rgb()), 0u);
  // Not merely another colour: one the eye tells from the default background
  // at a glance (the channels apart by 100 in all).
  const QColor back = GraphPicture().Back;
  for (int k = 0; k <= static_cast<int>(RegionKind::Other); ++k) {
    const QColor c = RegionKindColor(static_cast<RegionKind>(k));
    SCOPED_TRACE(RegionKindText(static_cast<RegionKind>(k)).toStdString());
    EXPECT_GE(std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()), 100);
  }
}

TEST(RegionBandTest, BandSitsOverTheStripInKindColours) {
  for (const bool map : {false, true}) {
    SCOPED_TRACE(map ? "with the strip" : "alone");
    const GraphPicture picture = BandPicture(
        {Part(0, 4096, RegionKind::Text), Part(4096, 4096, RegionKind::MachineCode)}, map);
    // 8192 bytes over 1024 columns are 8 a column, so the second region starts at column 512, and
    // columns 100 and 900 lie well inside the first and the second.
    const QSize size(1024, 200);
    const QImage image = RenderGraph(picture, size);
    const QRect band = RegionBandRect(picture, size.height());
    // QRect's bottom() is the last row inside the rectangle, hence the - 1: alone in a height of
    // 200, the band ends at row 199.
    EXPECT_EQ(band.bottom(), map ? MapStripRect(picture, size.height()).top() - 1 : size.height() - 1);
    EXPECT_EQ(RegionLegendRect(picture, size.height()).bottom(), band.top() - 1);
    EXPECT_EQ(BarsHeight(picture, size.height()),
              size.height() - kRegionBandHeight - kRegionLegendHeight - (map ? kMapStripHeight + kMapOffsetsHeight : 0));
    const int y = band.center().y();
    EXPECT_EQ(image.pixel(100, y), RegionKindColor(RegionKind::Text).rgb());
    EXPECT_EQ(image.pixel(900, y), RegionKindColor(RegionKind::MachineCode).rgb());
    // The seam between them in ink.
    EXPECT_EQ(image.pixel(512, y), picture.Bars[0].rgb());
    // Painted in pieces, as the view repaints, the same pixels.
    EXPECT_EQ(PaintedInPieces(picture, size, QSize(37, 23), Qt::green), image);
  }
}

// An unsure kind is hatched in the ink across its colour; a sure one is
// its colour alone. The readout gives the confidence and the runner-up.
TEST(RegionBandTest, AnUnsureKindIsHatchedAndTheReadoutSaysHowSure) {
  // Fixes the decimal separator, since the readout is compared with "0.10" and some locales would
  // write a comma.
  const LocaleGuard locale("en_US");
  BandRegion sure = Part(0, 4096, RegionKind::Text);
  sure.Confidence = 0.9;
  BandRegion unsure = Part(4096, 4096, RegionKind::MachineCode);
  unsure.Confidence = 0.1;
  unsure.Second = RegionKind::PaddedBinary;
  unsure.Type = "gzip compressed data";
  const GraphPicture picture = BandPicture({sure, unsure});
  const QSize size(1024, 200);
  const QImage image = RenderGraph(picture, size);
  const QRect band = RegionBandRect(picture, size.height());
  // Collects the distinct colours in columns left up to but not including right, leaving out the
  // band's top three and bottom two rows so that its edges don't count.
  auto colours = [&](int left, int right) {
    std::set<QRgb> seen;
    for (int x = left; x < right; ++x) {
      for (int y = band.top() + 3; y < band.bottom() - 1; ++y) seen.insert(image.pixel(x, y));
    }
    return seen;
  };
  // Both column ranges keep clear of the picture's sides and of the seam at column 512, whose ink
  // would otherwise show up as an extra colour in the sure region.
  EXPECT_EQ(colours(20, 490), std::set<QRgb>{RegionKindColor(RegionKind::Text).rgb()});
  const std::set<QRgb> hatched = colours(530, 1000);
  // Only a minimum is asked for, so the hatch may be drawn in more than one shade, but the kind's
  // own colour must still show between the strokes.
  EXPECT_GE(hatched.size(), 2u);
  EXPECT_EQ(hatched.count(RegionKindColor(RegionKind::MachineCode).rgb()), 1u);
  const QString readout = RegionHoverText(unsure);
  EXPECT_TRUE(readout.contains(QStringLiteral("\nConfidence: 0.10 (next: padded-binary)"))) << readout.toStdString();
  EXPECT_TRUE(readout.contains(QStringLiteral("\nType: gzip compressed data"))) << readout.toStdString();
}

TEST(RegionBandTest, WithoutTheBandNothingChanges) {
  GraphPicture picture = BandPicture({Part(0, 100, RegionKind::Text)});
  picture.RegionBand = false;
  EXPECT_TRUE(RegionBandRect(picture, 200).isEmpty());
  EXPECT_EQ(BarsHeight(picture, 200), 200);
  // The same bar width but no regions: equal images show that regions leave no trace while the
  // band is off.
  GraphPicture plain;
  plain.BarWidth = 4;
  EXPECT_EQ(RenderGraph(picture, QSize(1024, 200)), RenderGraph(plain, QSize(1024, 200)));
}

TEST(RegionBandTest, ReadoutNamesTheRegionsFigures) {
  // The readout's range includes its last byte: 0x4B00 + 0x200 - 1 = 0x4CFF.
  BandRegion region = Part(0x4B00, 0x200, RegionKind::Constant);
  region.Fill = 0xAB;
  region.Entropy = 0;
  region.ChiSquareP = 0;
  region.Closest = "Zero-Padded Binary";
  region.ClosestDivergence = 0.5;
  const QString text = RegionHoverText(region);
  for (const char* part : {"0x4B00-0x4CFF", "512 bytes", "constant (fill 0xAB)", "Entropy: 0.00", "Chi-square p: 0.0000",
                           "Zero-Padded Binary (divergence 0.500)"}) {
    EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part << " in " << text.toStdString();
  }
  // The divergence is still 0.5 here, so the empty name alone must bring up "n/a".
  region.Closest.clear();
  EXPECT_TRUE(RegionHoverText(region).contains(QStringLiteral("Closest: n/a")));
}

}  // namespace
