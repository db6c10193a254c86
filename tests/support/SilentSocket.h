#pragma once

#include <QString>

#include <string>

// A Unix socket that accepts connections (the kernel queues them) but never reads
// or answers: a session bus or an answer channel that has stopped responding.
// Removed with the object. Throws std::runtime_error when it cannot listen.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path);
    ~SilentSocket();
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    QString path() const { return QString::fromStdString(m_path); }

private:
    std::string m_path;
    int m_fd;
};
