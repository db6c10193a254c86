#include "ReraziDevara/Model/ProfileFile.h"

#include "core/runner/Errors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ReadDescriptor {
public:
    explicit ReadDescriptor(const QString& path)
        // Non-blocking, so that a FIFO standing at the path cannot stall the launch.
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        if (m_fd < 0)
            throw SystemError(errno, path);
    }
    ~ReadDescriptor() { ::close(m_fd); }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

namespace ProfileFile {

QByteArray readCapped(const QString& path, qsizetype limit) {
    const ReadDescriptor file(path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw SystemError(errno, path);
    if (S_ISDIR(status.st_mode))
        throw SystemError(EISDIR, path);
    if (!S_ISREG(status.st_mode))
        throw ToolError(QStringLiteral("连接配置不是普通文件。"));
    QByteArray data;
    char buffer[65536];
    while (data.size() <= limit) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError(errno, path);
        }
        if (count == 0)
            break;
        data.append(buffer, count);
    }
    return data.left(limit + 1);
}

} // namespace ProfileFile
