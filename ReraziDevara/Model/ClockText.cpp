#include "ReraziDevara/Model/ClockText.h"

namespace {

// Qt's long time format is the only one with seconds, and it ends or starts with the
// time zone; the zone's letters ("t") outside quoted text are taken out.
QString withoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result.append(c);
    }
    return result.simplified();
}

} // namespace

QString standardTimeText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}
