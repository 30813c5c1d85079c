#include "UserLocale.h"

QLocale UserLocale() {
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  // Grouping is chosen per figure, whatever options the default carries.
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale;
}
