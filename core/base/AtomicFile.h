#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Replaces path with data in one rename: a temporary file beside it, created with
// mode, written, fsynced, renamed over path, the directory fsynced, then mode set
// explicitly on path. Readers see the old file or the new one, never a mixture.
// Throws SystemError; the temporary file never outlives a failure.
void writeAtomically(const QString& path, const QByteArray& data, mode_t mode);
