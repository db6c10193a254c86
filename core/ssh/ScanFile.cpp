#include "core/ssh/ScanFile.h"

#include "core/runner/Errors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor over, so the caller can close it and see a delayed
    // write error.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

ScanFile::ScanFile(QString path)
    : m_path(std::move(path)) {}

ScanFile::~ScanFile() {
    ::unlink(QFile::encodeName(m_path).constData());
}

void ScanFile::write(const QByteArray& data) const {
    const QByteArray name = QFile::encodeName(m_path);
    // Created 0600 at once: the keys are never readable by others, not even briefly.
    Descriptor file(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.get() < 0)
        throw SystemError(errno, m_path);
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(file.get(), data.constData() + written,
                                      static_cast<std::size_t>(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw SystemError(errno, m_path);
        written += count;
    }
    if (::close(file.release()) != 0)
        throw SystemError(errno, m_path);
    if (::chmod(name.constData(), 0600) != 0)
        throw SystemError(errno, m_path);
}
