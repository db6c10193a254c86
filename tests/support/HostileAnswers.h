#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a hostile or broken server prints instead of running the scripts, for
// SshServer::answerEverySession: the tests that assert how the window copes and the
// benchmark that times it use the same bytes.
namespace HostileAnswers {

// One unit's block of the metric answer: its header line and, unless bare, its
// three state lines.
struct Service {
    QString unit = QStringLiteral("ssh");
    QString active = QStringLiteral("active");
    QString sub = QStringLiteral("running");
    QString load = QStringLiteral("loaded");
    bool bare = false;
};

// The texts of a metric answer; the numbers are always valid.
struct Metrics {
    QString hostname = QStringLiteral("web-01");
    QString kernel = QStringLiteral("6.1.0-18-amd64");
    QString load = QStringLiteral("0.12 0.18 0.21");
    QList<Service> services = {Service{}};
};

// A complete metric answer between the markers, as the script would print it.
QByteArray metrics(const Metrics& texts);
// count bare header lines "SERVICE\tu<number>" (about 15 bytes each).
QList<Service> serviceFlood(int count);
// "a" followed by count combining acute accents: one user-perceived character.
QString combiningMarks(int count);
// Shows what follows it right to left, up to the end of its paragraph.
inline const QString rightToLeftOverride = QStringLiteral("\u202E");
// Invisible: "ngi" + zeroWidthSpace + "nx" looks like "nginx".
inline const QString zeroWidthSpace = QStringLiteral("\u200B");

} // namespace HostileAnswers
