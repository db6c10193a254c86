#include "core/base/FileEntry.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

bool fileEntryExists(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // An embedded NUL would silently shorten the path the system looks at.
    if (encoded.contains('\0'))
        return false;
    struct stat status {};
    if (::lstat(encoded.constData(), &status) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}
