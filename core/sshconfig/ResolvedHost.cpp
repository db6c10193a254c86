#include "core/sshconfig/ResolvedHost.h"

#include "core/base/Errors.h"
#include "core/runner/ProcessRunner.h"

#include <utility>

namespace {

const QString sshProgram = QStringLiteral("/usr/bin/ssh");

// The last line ssh wrote, which names what went wrong.
QString lastLine(const QString& text) {
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

ResolvedHost parseResolvedHost(const QString& text) {
    ResolvedHost host;
    bool hostnameSeen = false;
    bool portSeen = false;
    bool userSeen = false;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(u' ');
        if (space < 0)
            continue;
        const QStringView key = QStringView(line).left(space);
        const QString value = line.mid(space + 1);
        if (key == u"hostname" && !std::exchange(hostnameSeen, true)) {
            host.hostname = value;
        } else if (key == u"port" && !std::exchange(portSeen, true)) {
            bool number = false;
            const qint64 port = value.toLongLong(&number);
            host.port = number ? port : 0;
        } else if (key == u"user" && !std::exchange(userSeen, true)) {
            host.user = value;
        } else if (key == u"identityfile") {
            host.identityFiles.append(value);
        } else if (key == u"proxyjump" || key == u"proxycommand") {
            host.needsJump = true;
        }
    }
    return host;
}

ResolvedHost resolveAlias(const QString& config, const QString& alias, std::stop_token stop) {
    // -T keeps ssh's note about the missing terminal out of the output.
    const CommandOutput output = ProcessRunner::execute(
        sshProgram,
        {QStringLiteral("-F"), config, QStringLiteral("-T"), QStringLiteral("-G"), alias}, {},
        resolveTimeout, stop);
    if (output.timedOut)
        throw ToolError(QStringLiteral("ssh -G 超时"));
    if (stop.stop_requested())
        throw CancellationError();
    if (output.cancelled || output.status != 0) {
        const QString reason = lastLine(output.text());
        throw ToolError(reason.isEmpty() ? QStringLiteral("ssh -G 失败")
                                         : QStringLiteral("ssh -G 失败：") + reason);
    }
    return parseResolvedHost(output.text());
}
