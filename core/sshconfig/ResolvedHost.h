#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <stop_token>

// What ssh -G prints for one alias: the values the import reads.
struct ResolvedHost {
    QString hostname;
    // 0 when ssh printed no number.
    qint64 port = 0;
    QString user;
    // In ssh's order, as printed: "~" and "%" tokens are not expanded.
    QStringList identityFiles;
    // A ProxyJump or ProxyCommand is set; the application's ssh runs never use one.
    bool needsJump = false;
};

// The lines of ssh -G's output that the import reads; every other line is ignored.
ResolvedHost parseResolvedHost(const QString& text);

// Runs /usr/bin/ssh -G with config as its only configuration file and alias as one
// argument, through the command runner with a short time-out. alias must not begin
// with "-". Throws ToolError when ssh fails or takes too long, SystemError when it
// cannot be started, CancellationError on a stop request.
ResolvedHost resolveAlias(const QString& config, const QString& alias, std::stop_token stop = {});

inline constexpr std::chrono::seconds resolveTimeout{5};
