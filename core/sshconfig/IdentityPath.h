#pragma once

#include "core/sshconfig/ResolvedHost.h"

#include <QString>

// The first of host's identity files that exists, written as a user types it: "~/"
// for a file under home. "%d" becomes the home directory, "%%" a percent sign, and
// "%h", "%n", "%p", "%r" the host name, alias, port and user; a file with any other
// token, a relative path or "none" is passed over. Empty when no file exists.
QString firstIdentityFile(const ResolvedHost& host, const QString& alias, const QString& home);

// path with home written as "~" when path lies inside it.
QString homeRelative(const QString& path, const QString& home);
