// The regions band: which region each column of the band stands for, the
// colour of each kind, the legend of the kinds and the readout of a region.
//
// Colours: Paul Tol's "muted" palette (nine colours and its pale grey), made
// to stay apart for every common kind of colour blindness; pale grey goes to
// constant regions, where there is nothing to see.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "GraphPicture.h"
#include "Regions.h"

class QPainter;

// The kind's name as vistrel-stat writes it ("machine-code").
QString RegionKindText(RegionKind kind);

// The colour of a kind on the band and in the legend.
QColor RegionKindColor(RegionKind kind);

// The index in picture.Regions of the region that holds the first offset
// under band column x (0 .. GraphWidth - 1). The band spans the regions'
// offsets, from the first region's start to the last one's end, spread over
// its columns as the strip's are (see MapSpanAt). -1 outside the band's
// columns, past the last offset or without regions.
int RegionAtColumn(const GraphPicture& picture, int x);

// The band's picture of a region found in a file.
BandRegion BandRegionOf(const Region& region);
std::vector<BandRegion> BandRegionsOf(const std::vector<Region>& regions);

// The readout over the band: the region's offsets, length, kind (and fill),
// entropy, chi-square probability, closest table with its divergence, the
// verdict's confidence with the runner-up kind, and the type a signature
// gave it.
QString RegionHoverText(const BandRegion& region);

// Paints the part area of the legend and the band of a picture height pixels
// high; coordinates as for PaintGraph. Nothing without RegionBand.
void PaintRegionBand(QPainter& painter, const GraphPicture& picture, int height, const QRect& area);
