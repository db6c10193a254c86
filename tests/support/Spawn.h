#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <string>
#include <sys/types.h>
#include <vector>

// Owns one file descriptor; closes it when reset or destroyed.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    void reset();

private:
    int m_fd;
};

// The current environment with extra set over it, as "KEY=value" strings.
std::vector<std::string> environmentWith(const QMap<QString, QString>& extra);

// Starts argv[0] (an absolute path) with extra set over the current environment,
// stdin from /dev/null and both stdout and stderr on output; no other descriptor
// reaches the child. With ownGroup the child leads a process group of its own.
// Throws std::runtime_error when it cannot be started.
pid_t spawnChild(const QStringList& argv, const QMap<QString, QString>& extra, int output,
                 bool ownGroup);
