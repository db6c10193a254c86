#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A long-running helper (sshd, ssh-agent) started by a fixture: stdin from
// /dev/null, stdout and stderr appended to a log file, in a process group of its
// own. The destructor kills it together with every process it started, so a test
// that fails half-way leaves no server or session behind; if the test process
// dies without unwinding, the helper is killed with it.
//
// Construct it on a thread that outlives it (the test's main thread): the kernel
// sends the parent-death signal when the spawning thread ends.
class BackgroundProcess {
public:
    // argv[0] is an absolute path. Throws std::runtime_error when it cannot start.
    BackgroundProcess(const QStringList& argv, const QMap<QString, QString>& extraEnvironment,
                      const QString& logPath);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // False once the process has exited (it is reaped then).
    bool running();

    // SIGKILL to the process and all its descendants, then reaps it. Idempotent.
    void kill();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};
