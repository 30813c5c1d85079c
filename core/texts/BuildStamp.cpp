/*
 * Unpacks year, month and day from the stamp's three low bytes and gives them as fixed two-digit
 * numbers or as a date in the user's locale.
 */
#include "BuildStamp.h"

#include <QDate>

#include "UserLocale.h"

QString FormatBuildStamp(std::uint32_t stamp, bool shortForm) {
  const int yy = (stamp >> 16) & 0xFF;
  const int mm = (stamp >> 8) & 0xFF;
  const int dd = stamp & 0xFF;
  if (shortForm) {
    return QStringLiteral("%1.%2.%3")
        .arg(yy, 2, 10, QLatin1Char('0'))
        .arg(mm, 2, 10, QLatin1Char('0'))
        .arg(dd, 2, 10, QLatin1Char('0'));
  }
  const QDate date(2000 + yy, mm, dd);
  return date.isValid() ? UserLocale().toString(date, QLocale::LongFormat) : QString();
}
