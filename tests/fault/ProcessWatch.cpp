#include "tests/fault/ProcessWatch.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<ProcessWatch::Entry> entryOf(pid_t pid) {
    const QByteArray stat = contents(QStringLiteral("/proc/%1/stat").arg(pid));
    // pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return std::nullopt;
    ProcessWatch::Entry entry;
    entry.pid = pid;
    entry.command = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    entry.state = fields[0][0];
    entry.parent = fields[1].toInt();
    entry.group = fields[2].toInt();
    return entry;
}

QString describeEntry(const ProcessWatch::Entry& entry) {
    return QStringLiteral("%1 (%2) state %3 parent %4 group %5")
        .arg(entry.pid)
        .arg(entry.command)
        .arg(QLatin1Char(entry.state))
        .arg(entry.parent)
        .arg(entry.group);
}

} // namespace

namespace ProcessWatch {

QList<Entry> all() {
    QList<Entry> entries;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& name : names) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        if (!number)
            continue;
        if (const auto entry = entryOf(pid))
            entries.append(*entry);
    }
    return entries;
}

QList<Entry> children() {
    const pid_t self = ::getpid();
    QList<Entry> result;
    for (const Entry& entry : all()) {
        if (entry.parent == self)
            result.append(entry);
    }
    return result;
}

QByteArray environmentOf(pid_t pid) {
    return contents(QStringLiteral("/proc/%1/environ").arg(pid));
}

Recorder::Recorder() {
    for (const Entry& child : children())
        m_fixtures.insert(child.pid);
}

void Recorder::look() {
    for (const Entry& child : children()) {
        if (m_fixtures.contains(child.pid))
            continue;
        // Until its exec a child still carries the test's name, and until its setsid
        // the test's own group; what it shows last is what it became.
        m_seen.insert(child.pid, child);
        if (child.group != ::getpgrp())
            m_groups.insert(child.group);
    }
}

QStringList Recorder::seen() const {
    QStringList lines;
    for (const Entry& entry : m_seen)
        lines << describeEntry(entry);
    return lines;
}

QStringList Recorder::leftovers() const {
    const pid_t self = ::getpid();
    QStringList left;
    for (const Entry& entry : all()) {
        const bool ourChild = entry.parent == self && !m_fixtures.contains(entry.pid);
        if (ourChild || m_groups.contains(entry.group))
            left << describeEntry(entry);
    }
    return left;
}

} // namespace ProcessWatch

std::optional<int> ProcessWatch::reap(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    if (!waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit))
        return std::nullopt;
    return status;
}
