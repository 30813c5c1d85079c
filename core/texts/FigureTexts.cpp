/*
 * Turns computed figures into label and text rows, with fractions and real numbers passing through
 * one helper that sets the decimals and leaves out thousands grouping. Figures that have no value
 * for an empty histogram are replaced by n/a here, so the rows and their order stay the same for
 * any input. A comparison takes the divergence first and looks for differing values only when
 * there is one.
 */
#include "FigureTexts.h"

#include <QStringList>

#include "UserLocale.h"
#include "WideSum.h"

namespace {

QString Decimal(double value, int decimals) {
  QLocale locale = UserLocale();
  // Without this a chi-square of 12345.6 would gain a group separator in many locales. Sizes and
  // counts don't come through here and keep theirs.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

QString Grouped(std::uint64_t value) { return UserLocale().toString(static_cast<qulonglong>(value)); }

}  // namespace

QString FormatDivergence(double divergence, int decimals) { return Decimal(divergence, decimals); }

QString ClosestTableText(const std::optional<ClosestTable>& closest) {
  if (!closest) return QStringLiteral("n/a");
  return QString::fromLocal8Bit(closest->Table->Title) + QStringLiteral(" (") + Decimal(closest->Divergence, 3) + u')';
}

QString FormatShare(double share) { return Decimal(share * 100, 2) + u'%'; }

std::vector<FigureText> FigureTexts(const ByteFigures& f) {
  const QString na = QStringLiteral("n/a");
  std::vector<FigureText> rows;
  rows.push_back({QStringLiteral("Size"), UserLocale().toString(static_cast<qlonglong>(f.Size)) + QStringLiteral(" bytes")});
  rows.push_back({QStringLiteral("Distinct values"), QString::number(f.Distinct)});
  rows.push_back({QStringLiteral("Entropy"), Decimal(f.Entropy, 6) + QStringLiteral(" bits per byte")});
  rows.push_back({QStringLiteral("Order-0 saving"), FormatShare(f.SavingShare)});
  rows.push_back({QStringLiteral("Chi-square"),
                  f.Empty() ? na : Decimal(f.ChiSquare, 2) + QStringLiteral(" (p = ") + Decimal(f.ChiSquareP, 4) + u')'});
  rows.push_back({QStringLiteral("Mean value"), f.Empty() ? na : Decimal(f.Mean, 4)});
  // The value 10 goes from a to A to 0A, so the peak has two hexadecimal digits like the values in
  // DifferenceText.
  const QString hex = QString::number(f.PeakValue, 16).toUpper().rightJustified(2, u'0');
  // All four texts go into one arg() call, which fills the places in a single pass; chained calls
  // would search the texts already filled in for further place markers.
  rows.push_back({QStringLiteral("Peak"), f.Empty() ? na
                                                    : QStringLiteral("%1 ($%2), %3 times, %4")
                                                          .arg(QString::number(f.PeakValue), hex, Grouped(f.PeakCount),
                                                               FormatShare(f.PeakShare))});
  rows.push_back({QStringLiteral("Printable ASCII"), FormatShare(f.PrintableShare)});
  rows.push_back({QStringLiteral("Zero bytes"), FormatShare(f.ZeroShare)});
  return rows;
}

QString DifferenceText(const ValueDifference& difference) {
  return QStringLiteral("$%1: %2 vs %3")
      .arg(QString::number(difference.Value, 16).toUpper().rightJustified(2, u'0'), FormatShare(difference.Share),
           FormatShare(difference.ReferenceShare));
}

std::vector<FigureText> ComparisonTexts(const QString& name, const ByteHistogram& histogram,
                                        const ByteHistogram& reference) {
  std::vector<FigureText> rows;
  rows.push_back({QStringLiteral("Compared with"), name});
  const std::optional<double> divergence = ComparedDivergence(histogram.Counts, reference.Counts);
  // Both rows are still added, so a caller gets three rows whether or not the histograms can be
  // compared.
  if (!divergence) {
    rows.push_back({QStringLiteral("Divergence"), QStringLiteral("n/a")});
    rows.push_back({QStringLiteral("Differs most"), QStringLiteral("n/a")});
    return rows;
  }
  rows.push_back({QStringLiteral("Divergence"),
                  FormatDivergence(*divergence, 4)});
  QStringList lines;
  for (const ValueDifference& difference : LargestDifferences(histogram.Counts, reference.Counts, kListedDifferences)) {
    lines << DifferenceText(difference);
  }
  rows.push_back({QStringLiteral("Differs most"), lines.isEmpty() ? QStringLiteral("none") : lines.join(u'\n')});
  return rows;
}
