#include "core/credentials/askpass/ParentProcess.h"

#include "core/base/FileIO.h"
#include "core/base/UniqueFd.h"

#include <QByteArray>
#include <QList>

#include <fcntl.h>

std::optional<pid_t> parentOf(pid_t pid) {
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const UniqueFd file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    const CappedRead read = readCapped(file.get(), 4096);
    // "pid (name) state ppid ...": the name may hold anything, ")" and spaces too, so
    // the fields are counted from the last ")".
    const qsizetype close = read.data.lastIndexOf(')');
    if (read.error != 0 || close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = read.data.sliced(close + 1).simplified().split(' ');
    bool number = false;
    const pid_t parent = fields.size() > 1 ? static_cast<pid_t>(fields[1].toInt(&number)) : 0;
    if (!number)
        return std::nullopt;
    return parent;
}
