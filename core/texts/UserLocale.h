// The locale that numbers and dates are shown in.
#pragma once

#include <QLocale>

// The user's locale (QLocale's default, which follows the environment unless
// a program sets another). The C/POSIX locale shows numbers as en_US does:
// ',' between thousands and '.' before decimals.
QLocale UserLocale();
