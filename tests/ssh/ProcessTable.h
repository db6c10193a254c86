#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Looks at the machine's processes through /proc while an ssh run is going on.
namespace ProcessTable {

// "/proc/<pid>/cmdline" and "/proc/<pid>/environ" of every process whose command
// line or environment holds bytes.
QStringList exposing(const QByteArray& bytes);

// True while a direct child of this process runs executable.
bool hasChild(const QString& executable);

} // namespace ProcessTable
