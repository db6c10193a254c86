#pragma once

#include <QString>

// True when anything, even a dangling symbolic link, is at path. Only an entry
// that is certainly absent gives false; an unreadable parent counts as present so
// that the caller's next access reports the real failure.
bool fileEntryExists(const QString& path);
