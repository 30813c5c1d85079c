/*
 * Builds two label and text pairs from optional figures, putting a word wherever a number is
 * absent.
 */
#include "SerialFigureTexts.h"

#include "UserLocale.h"

namespace {

QString Decimal(double value, int decimals) {
  QLocale locale = UserLocale();
  // UserLocale resets the number options to their defaults, so grouping has to be switched off
  // here, on the copy.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

}  // namespace

std::vector<FigureText> SerialFigureTexts(const std::optional<SerialFigures>& figures) {
  const QString na = QStringLiteral("n/a");
  QString correlation = na;
  QString pi = na;
  if (figures) {
    correlation = figures->SerialCorrelation ? Decimal(*figures->SerialCorrelation, 6) : QStringLiteral("undefined");
    // Without an estimate, pi keeps the "n/a" set above and no error is computed.
    if (figures->MonteCarloPi) {
      pi = Decimal(*figures->MonteCarloPi, 6) + QStringLiteral(" (error ") +
           Decimal(MonteCarloPiError(*figures->MonteCarloPi), 2) + QStringLiteral("%)");
    }
  }
  return {{QStringLiteral("Serial correlation"), correlation}, {QStringLiteral("Monte Carlo pi"), pi}};
}
