#pragma once

#include <QByteArray>
#include <QString>

// Limits of servers.json, shared by reading and writing so that the application never
// writes a file it would refuse to read.
namespace ProfileFile {

inline constexpr qsizetype byteLimit = 1'048'576;
inline constexpr qsizetype profileLimit = 100;

// At most limit + 1 bytes of path: enough to tell an oversized file without holding
// all of it. Throws SystemError.
QByteArray readCapped(const QString& path, qsizetype limit = byteLimit);

} // namespace ProfileFile
