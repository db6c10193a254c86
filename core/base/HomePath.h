#pragma once

#include <QString>

#include <optional>

// The current user's home: $HOME when it is set and not empty, else the account's
// entry in the user database; none when neither gives one.
std::optional<QString> homeDirectory();

// Expands a leading "~" (the current user's home) or "~user" (that user's home).
// Any other path, and "~user" for an unknown user, comes back unchanged.
QString expandTilde(const QString& path);
