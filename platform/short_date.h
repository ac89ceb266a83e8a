// Dates as the user's locale writes them in short form.
#pragma once

#include <QDate>
#include <string>

// The date in the short date format of the locale (the system's when none
// is given), e.g. "31/12/2026" in a British locale.
std::string ShortDateString(const QDate &date);
std::string ShortDateString(const QDate &date, const QLocale &locale);
// Today in the system locale's short date format.
std::string ShortDateToday();
