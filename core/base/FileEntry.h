#pragma once

#include <QString>

// True when anything, even a dangling symbolic link, is at path. Only an entry
// that is certainly absent gives false; an unreadable parent counts as present so
// that the caller's next access reports the real failure. A path with an embedded
// NUL names nothing.
bool fileEntryExists(const QString& path);
