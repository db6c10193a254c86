#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The result of one finished child run.
struct CommandOutput {
    // Standard output and standard error as read from the one shared pipe,
    // at most ProcessRunner::outputLimit bytes.
    QByteArray data;
    // Exit code, or the number of the signal that ended the child.
    std::int32_t status = 0;
    // Cancelled by a caller, by the time-out or by the output cap.
    bool cancelled = false;
    // The time-out fired at least once; implies cancelled.
    bool timedOut = false;

    // data as UTF-8; each maximal ill-formed subsequence becomes one U+FFFD.
    QString text() const;
};
