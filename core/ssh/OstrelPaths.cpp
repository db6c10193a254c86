#include "core/ssh/OstrelPaths.h"

#include "core/base/Errors.h"
#include "core/base/HomePath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t privateMode = 0700;

// One mkdir of the chain. An entry that is already there is left for the next
// step to judge: mkdir below a regular file fails with ENOTDIR, and the last
// component is checked to be a directory.
void makeOne(const QByteArray& path) {
    if (::mkdir(path.constData(), privateMode) == 0) {
        // mkdir's mode passes through the umask; the directory must still be 0700.
        if (::chmod(path.constData(), privateMode) != 0)
            throw SystemError(errno, QFile::decodeName(path));
        return;
    }
    if (errno != EEXIST)
        throw SystemError(errno, QFile::decodeName(path));
}

} // namespace

namespace OstrelPaths {

QString support() {
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString base = dataHome.startsWith('/') ? QFile::decodeName(dataHome)
                                                  : homeDirectory().value_or(QStringLiteral("/")) +
                                                        QStringLiteral("/.local/share");
    return base + QStringLiteral("/ReraziDevara");
}

void prepare(const QString& directory) {
    const QByteArray path = QFile::encodeName(directory);
    if (path.isEmpty() || path.contains('\0'))
        throw SystemError(ENOENT, directory);

    qsizetype position = 0;
    while (position < path.size()) {
        qsizetype next = path.indexOf('/', position);
        if (next < 0)
            next = path.size();
        if (next > position)
            makeOne(path.left(next));
        position = next + 1;
    }

    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        throw SystemError(errno, directory);
    if (!S_ISDIR(info.st_mode))
        throw SystemError(ENOTDIR, directory);
    if (::chmod(path.constData(), privateMode) != 0)
        throw SystemError(errno, directory);
}

QString quote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString executable() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return QFile::decodeName(QByteArray(buffer.data(), length));
        if (buffer.size() >= (std::size_t{1} << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

QString askpassHelper() {
    const QString program = executable();
    const qsizetype slash = program.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // The program's own path is canonical (the kernel's), so ".." steps lexically.
    const QString helper =
        QDir::cleanPath(program.first(slash + 1) + QLatin1StringView(RERAZIDEVARA_ASKPASS_HELPER));
    const QByteArray path = QFile::encodeName(helper);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(path.constData(), X_OK) != 0)
        return {};
    return helper;
}

} // namespace OstrelPaths
