/*
 * Returns the default locale, with US English in place of C.
 */
#include "UserLocale.h"

QLocale UserLocale() {
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale;
}
