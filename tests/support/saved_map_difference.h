// Where two saved map documents part. A document keeps the time of day it
// was saved ("hh:mm:ss : Version ..."): that stamp is left out, so the same
// document saved twice compares equal.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <string>

// Empty when the bytes are equal but for the stamp; else the sizes, the
// first byte that differs and the bytes about it, for a look at what
// differs.
inline std::string SavedMapDifference(QByteArray a, QByteArray b)
{
    static const QRegularExpression stamp(QStringLiteral("[0-9]{2}:[0-9]{2}:[0-9]{2} : Version"));
    for (QByteArray *bytes : {&a, &b}) {
        QString text = QString::fromLatin1(*bytes);
        text.replace(stamp, QStringLiteral("hh:mm:ss : Version"));
        *bytes = text.toLatin1();
    }
    if (a == b)
        return {};
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(at - 16, 0);
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(at) + ": " +
           a.mid(from, 48).toHex(' ').toStdString() + " / " + b.mid(from, 48).toHex(' ').toStdString();
}
