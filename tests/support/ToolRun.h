#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Small synchronous runs of the OpenSSH tools that fixtures need (ssh-keygen,
// ssh-add). Independent of the application's own runner on purpose: the fixtures
// must work while that runner is what is being tested.

struct ToolResult {
    int status = 0;    // exit code, or 128 + signal number
    QByteArray output; // stdout and stderr together
};

// Runs argv[0] (an absolute path) with stdin from /dev/null and waits for it.
// Throws std::runtime_error when it cannot be started.
ToolResult runTool(const QStringList& argv, const QMap<QString, QString>& extra = {});

// As runTool, but a non-zero status throws std::runtime_error naming the command
// and quoting its output.
QByteArray runToolChecked(const QStringList& argv, const QMap<QString, QString>& extra = {});
