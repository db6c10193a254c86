#include "core/sshconfig/ImportCandidate.h"

#include "core/base/Errors.h"
#include "core/base/FileEntry.h"
#include "core/base/HomePath.h"
#include "core/sshconfig/ConfigAliases.h"
#include "core/sshconfig/IdentityPath.h"
#include "core/sshconfig/ResolvedHost.h"

#include <algorithm>

namespace {

bool sameTarget(const ServerProfile& a, const ServerProfile& b) {
    return a.host == b.host && a.port == b.port && a.username == b.username;
}

ServerProfile profileFor(const QString& alias, const ResolvedHost& host, const QString& home) {
    ServerProfile profile;
    profile.name = alias;
    profile.host = host.hostname;
    profile.port = host.port;
    profile.username = host.user;
    profile.auth = Auth::key;
    profile.keyPath = firstIdentityFile(host, alias, home);
    profile.units = {};
    return profile;
}

// The reason the profile cannot be imported, empty when it can. taken holds the
// profiles already saved and those the list offers above this one.
QString refusal(const ServerProfile& profile, const ResolvedHost& host,
                const QList<ServerProfile>& taken) {
    if (host.needsJump)
        return QStringLiteral("需要跳板机，暂不支持");
    try {
        profile.validate(true);
    } catch (const ToolError& failure) {
        return failure.message();
    }
    if (std::any_of(taken.cbegin(), taken.cend(),
                    [&](const ServerProfile& other) { return sameTarget(profile, other); }))
        return QStringLiteral("已在服务器列表中");
    return {};
}

} // namespace

namespace SshConfigImport {

QString defaultConfig() {
    return homeDirectory().value_or(QString()) + QStringLiteral("/.ssh/config");
}

QList<ImportCandidate> candidates(const QString& config, const QList<ServerProfile>& existing,
                                  std::stop_token stop) {
    if (!fileEntryExists(config))
        throw ToolError(QStringLiteral("未找到 ~/.ssh/config。"));
    const QString home = homeDirectory().value_or(QString());
    QList<ServerProfile> taken = existing;
    QList<ImportCandidate> list;
    for (const ConfigEntry& entry : readConfigAliases(config, home + QStringLiteral("/.ssh"))) {
        if (stop.stop_requested())
            throw CancellationError();
        if (!entry.skipReason.isEmpty()) {
            list.append({entry.label, std::nullopt, entry.skipReason});
            continue;
        }
        ResolvedHost host;
        try {
            host = resolveAlias(config, entry.label, stop);
        } catch (const CancellationError&) {
            throw;
        } catch (const Failure& failure) {
            list.append({entry.label, std::nullopt, failure.description()});
            continue;
        }
        const ServerProfile profile = profileFor(entry.label, host, home);
        const QString reason = refusal(profile, host, taken);
        if (reason.isEmpty())
            taken.append(profile);
        list.append({entry.label, profile, reason});
    }
    return list;
}

} // namespace SshConfigImport
