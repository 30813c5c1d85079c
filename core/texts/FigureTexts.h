// The figures of ByteFigures as label and text pairs, in the user's locale:
// the statistics panel shows them as a form, vistrel-stat --stats as
// "Label: text" lines. Labels and layout are part of the tool's documented
// output, so change them only with its readme.
#pragma once

#include <QString>
#include <vector>

#include "ByteFigures.h"
#include "Divergence.h"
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

// One value that differs between the shown histogram and a reference, its
// share there first: "$00: 12.34% vs 1.20%".
QString DifferenceText(const ValueDifference& difference);

// How many values the comparison lists under "Differs most".
inline constexpr int kListedDifferences = 5;

// The figures of a comparison of histogram with reference, a histogram
// named name, in this order: "Compared with" (name), "Divergence" (the
// Jensen-Shannon divergence, 4 decimals) and "Differs most" (the values
// whose shares differ most, one DifferenceText a line, lines separated by
// LF; "none" when all shares are equal). With an empty histogram or an
// empty reference there is nothing to compare: both figures read "n/a".
std::vector<FigureText> ComparisonTexts(const QString& name, const ByteHistogram& histogram,
                                        const ByteHistogram& reference);
