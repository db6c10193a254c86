#pragma once

#include <QString>

// Expands a leading "~" (the current user's home) or "~user" (that user's home).
// Any other path, and "~user" for an unknown user, comes back unchanged.
QString expandTilde(const QString& path);
