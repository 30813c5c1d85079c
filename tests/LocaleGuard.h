// Sets Qt's default locale for one test and puts the previous one back
// afterwards, so formatted numbers are checked in a known locale.
#pragma once

#include <QLocale>
#include <QString>

class LocaleGuard {
 public:
  explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
  explicit LocaleGuard(const char* name) : LocaleGuard(QLocale(QString::fromLatin1(name))) {}
  ~LocaleGuard() { QLocale::setDefault(saved_); }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  QLocale saved_;
};
