#include "core/ssh/ScanFile.h"

#include "core/base/Errors.h"
#include "core/base/FileIO.h"
#include "core/base/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

ScanFile::ScanFile(QString path)
    : m_path(std::move(path)) {}

ScanFile::~ScanFile() {
    ::unlink(QFile::encodeName(m_path).constData());
}

void ScanFile::write(const QByteArray& data) const {
    const QByteArray name = QFile::encodeName(m_path);
    // Created 0600 at once: the keys are never readable by others, not even briefly.
    UniqueFd file(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.valid())
        throw SystemError(errno, m_path);
    writeFully(file.get(), data, m_path);
    // Closed by hand to see a delayed write error.
    if (::close(file.release()) != 0)
        throw SystemError(errno, m_path);
    if (::chmod(name.constData(), 0600) != 0)
        throw SystemError(errno, m_path);
}
