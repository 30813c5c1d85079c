// The figures of ByteFigures as label and text pairs, in the user's locale:
// the statistics panel shows them as a form, vistrel-stat --stats as
// "Label: text" lines. Labels and layout are part of the tool's documented
// output, so change them only with its readme.
#pragma once

#include <QString>
#include <vector>

#include "ByteFigures.h"
#include "ReferenceTables.h"

struct FigureText {
  QString Label;
  QString Text;
};

// In this order: Size, Distinct values, Entropy, Order-0 saving, Chi-square,
// Mean value, Peak, Printable ASCII, Zero bytes. For an empty histogram the
// figures without a value (chi-square, mean, peak) read "n/a".
std::vector<FigureText> FigureTexts(const ByteFigures& figures);

// A fraction 0..1 as a percentage with two decimals in the user's locale,
// without thousands grouping: "37.50%".
QString FormatShare(double share);

// A divergence (0..1) with the given decimals in the user's locale.
QString FormatDivergence(double divergence, int decimals);

// The nearest reference table as "Looks like:" names it: "Compressed Data
// (0.004)"; "n/a" when there is none.
QString ClosestTableText(const std::optional<ClosestTable>& closest);
