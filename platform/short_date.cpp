#include "platform/short_date.h"

#include <QLocale>

std::string ShortDateString(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QLocale::ShortFormat).toStdString();
}

std::string ShortDateString(const QDate &date) { return ShortDateString(date, QLocale::system()); }

std::string ShortDateToday() { return ShortDateString(QDate::currentDate()); }
