#pragma once

#include <QString>

#include <sys/types.h>

// The permission bits of the file at path (following links), 0 when it cannot be read.
mode_t modeOf(const QString& path);
