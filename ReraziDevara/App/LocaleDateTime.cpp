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

namespace {

// Building a formatter loads the locale's patterns and the zone's rules, which costs
// more than formatting itself; a sample's time is formatted on every sample. Each
// thread keeps the formatter of the last locale and zone it was asked for, and builds
// a new one only when either changes.
struct CachedFormat {
    QByteArray localeID;
    QByteArray zoneID;
    std::unique_ptr<icu::DateFormat> format;
};

icu::DateFormat* mediumFormat(const QByteArray& localeID, const QByteArray& zoneID) {
    thread_local CachedFormat cached;
    if (cached.format && cached.localeID == localeID && cached.zoneID == zoneID)
        return cached.format.get();
    cached.format.reset(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, icu::Locale(localeID.constData())));
    cached.localeID = localeID;
    cached.zoneID = zoneID;
    if (cached.format)
        cached.format->adoptTimeZone(icu::TimeZone::createTimeZone(
            icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.constData(), zoneID.size()))));
    return cached.format.get();
}

} // namespace

QString mediumDateTimeText(const QDateTime& moment, const QByteArray& localeID,
                           const QByteArray& zoneID) {
    icu::DateFormat* const format = mediumFormat(localeID, zoneID);
    if (!format)
        return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString mediumDateTimeText(const QDateTime& moment) {
    return mediumDateTimeText(moment, timeLocaleID(), QTimeZone::systemTimeZoneId());
}
