#pragma once

#include "core/records/ServerProfile.h"

#include <QList>
#include <QString>

// servers.json as a whole: its limits, the checked read and the atomic write. The
// limits are shared by both directions so that the application never writes a file
// it would refuse to read.
namespace ProfileStore {

inline constexpr qsizetype byteLimit = 1'048'576;
inline constexpr qsizetype profileLimit = 100;

// The profiles in the file at path; none when nothing is there. Refuses a file that
// is not a regular file, is larger than byteLimit, does not decode, holds more than
// profileLimit profiles or one id twice, or holds a profile that fails validation
// (its key file is not looked at). Throws ToolError or SystemError.
QList<ServerProfile> read(const QString& path);

// Replaces the file at path with profiles in one rename, permissions 0600. Refuses a
// list whose file form is larger than byteLimit. Throws ToolError or SystemError.
void write(const QString& path, const QList<ServerProfile>& profiles);

// Removes the temporary copies of the file that a write killed before its rename
// left beside path (each a full copy of the profiles). One younger than a minute
// may be the write of another running instance and stays.
void removeLeftovers(const QString& path);

} // namespace ProfileStore
