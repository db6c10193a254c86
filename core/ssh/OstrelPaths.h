#pragma once

#include <QString>

// Where the application keeps its files, and shell quoting.
namespace OstrelPaths {

// $XDG_DATA_HOME/ReraziDevara, or ~/.local/share/ReraziDevara when XDG_DATA_HOME is
// unset or not absolute. Recomputed on every call; touches nothing on disk.
QString support();

// Creates directory and its missing parents with 0700, then sets 0700 on directory
// itself every time. Throws SystemError.
void prepare(const QString& directory = support());

// One POSIX shell word: every "'" becomes "'\''", the whole enclosed in "'".
QString quote(const QString& text);

// The file the running process image was started from (/proc/self/exe); empty when
// it cannot be determined.
QString executable();

// The askpass helper, a small program of this one's without its libraries: at the
// path it is installed at relative to this program (the build tree keeps the same
// layout). Empty when no executable file is there, as beside a test binary or in a
// broken installation.
QString askpassHelper();

} // namespace OstrelPaths
