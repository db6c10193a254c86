#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Replaces path with data in one rename: a temporary file beside it, created with
// mode, written, fsynced, renamed over path, the directory fsynced, then mode set
// explicitly on path. Readers see the old file or the new one, never a mixture.
// Throws SystemError; the temporary file never outlives a failure.
void writeAtomically(const QString& path, const QByteArray& data, mode_t mode);

// Writes all of data to fd, retrying short and interrupted writes. Throws SystemError
// naming path.
void writeFully(int fd, const QByteArray& data, const QString& path);
