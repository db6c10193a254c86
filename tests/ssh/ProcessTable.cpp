#include "tests/ssh/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QStringList processDirectories() {
    QStringList result;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& name : names) {
        bool isNumber = false;
        name.toInt(&isNumber);
        if (isNumber)
            result << QStringLiteral("/proc/") + name;
    }
    return result;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace ProcessTable {

QStringList exposing(const QByteArray& bytes) {
    QStringList places;
    for (const QString& directory : processDirectories()) {
        for (const char* name : {"/cmdline", "/environ"}) {
            const QString path = directory + QLatin1String(name);
            if (contents(path).contains(bytes))
                places << path;
        }
    }
    return places;
}

bool hasChild(const QString& executable) {
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& directory : processDirectories()) {
        const QByteArray stat = contents(directory + QStringLiteral("/stat"));
        // The fields after the command name in parentheses: state, then parent.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self &&
            QFileInfo(directory + QStringLiteral("/exe")).symLinkTarget() == executable)
            return true;
    }
    return false;
}

} // namespace ProcessTable
