#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Dates and times in the styles of the user's locale. QLocale knows only short and
// long formats; ICU's medium styles are the abbreviated date ("20 Dec 2026") and the
// standard time with seconds.

// The locale that governs times, as ICU names it: the first set of LC_ALL, LC_TIME
// and LANG, without codeset or modifier ("zh_CN.UTF-8" is "zh_CN"). C, POSIX or
// nothing at all is ICU's "en_US_POSIX".
QByteArray timeLocaleID();
QByteArray timeLocaleID(const QByteArray& lcAll, const QByteArray& lcTime, const QByteArray& lang);

// moment in the medium date style and the medium time style of localeID, in the time
// zone zoneID (an IANA name such as "Asia/Shanghai").
QString mediumDateTimeText(const QDateTime& moment, const QByteArray& localeID,
                           const QByteArray& zoneID);
// The same for the user's locale and the system's time zone.
QString mediumDateTimeText(const QDateTime& moment);
