#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

struct ChildResult {
    int status = -1; // exit code; -1 when the child died from a signal
    QByteArray out;
    QByteArray err;
    std::chrono::milliseconds elapsed{0};
};

// Runs program to its end with stdin from /dev/null and exactly environment, keeping
// stdout and stderr apart (the askpass mode must keep stderr empty). Throws
// std::runtime_error when it cannot be started or is still running after a minute.
ChildResult runChild(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment);
