#pragma once

#include "core/runner/CommandOutput.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <stop_token>

class ChildProcess;

// Extra environment for a child: set over the application's own environment.
using EnvironmentValues = QMap<QString, QString>;

// Supervises exactly one child run: one pipe shared by stdout and stderr, stdin
// from /dev/null, a time-out, an output cap and cancellation. Never reused.
//
// The child starts in a session and process group of its own; SIGTERM and the
// follow-up SIGKILL go to that whole group while the child is unreaped, so a
// grandchild holding the pipe cannot keep end-of-file (and the run) waiting.
//
// Always held by std::shared_ptr: the time-out work item refers to it weakly.
class ProcessRunner : public std::enable_shared_from_this<ProcessRunner> {
public:
    static constexpr qsizetype outputLimit = 1'048'576;
    static constexpr double killDelaySeconds = 2.0;

    // Runs executable (never looked up on PATH) with arguments and blocks until the
    // child has exited. A stop request on stop cancels the run (timeout false);
    // a stop requested before the launch makes it throw CancellationError.
    // Throws SystemError when the child cannot be started.
    static CommandOutput execute(const QString& executable, const QStringList& arguments,
                                 const EnvironmentValues& environment = {}, double timeout = 30,
                                 std::stop_token stop = {});

    ProcessRunner() = default;
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // Blocks this thread for the whole life of the child.
    CommandOutput run(const QString& executable, const QStringList& arguments,
                      const EnvironmentValues& environment, double timeout);

    // Safe from any thread, at any time, any number of times, and from inside run.
    void cancel(bool timeout);

private:
    std::mutex m_lock;
    std::shared_ptr<ChildProcess> m_process;
    bool m_cancelled = false;
    bool m_timedOut = false;
};
