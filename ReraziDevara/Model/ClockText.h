#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

// time in the locale's standard time style: hours, minutes and seconds, no date and
// no time zone ("13:04:05", "1:04:05 PM", "13時04分05秒").
QString standardTimeText(const QTime& time, const QLocale& locale = QLocale());
