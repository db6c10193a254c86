#include "ReraziDevara/App/LocaleDateTime.h"

#include <QLocale>
#include <QTimeZone>

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

QByteArray timeLocaleID() {
    return timeLocaleID(qgetenv("LC_ALL"), qgetenv("LC_TIME"), qgetenv("LANG"));
}

QByteArray timeLocaleID(const QByteArray& lcAll, const QByteArray& lcTime, const QByteArray& lang) {
    QByteArray name = !lcAll.isEmpty() ? lcAll : !lcTime.isEmpty() ? lcTime : lang;
    const qsizetype end = name.indexOf('.') >= 0 ? name.indexOf('.') : name.indexOf('@');
    if (end >= 0)
        name.truncate(end);
    if (name.isEmpty() || name == "C" || name == "POSIX")
        return QByteArrayLiteral("en_US_POSIX");
    return name;
}

QString mediumDateTimeText(const QDateTime& moment, const QByteArray& localeID,
                           const QByteArray& zoneID) {
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, icu::Locale(localeID.constData())));
    if (!format)
        return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
    format->adoptTimeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.constData(), zoneID.size()))));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString mediumDateTimeText(const QDateTime& moment) {
    return mediumDateTimeText(moment, timeLocaleID(), QTimeZone::systemTimeZoneId());
}
