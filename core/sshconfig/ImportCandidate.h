#pragma once

#include "core/records/ServerProfile.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

// One line of the import list: an alias with the profile ssh -G gave for it, or an
// alias or file passed over.
struct ImportCandidate {
    // The alias, or the file passed over.
    QString label;
    // The profile built from ssh -G's values, when ssh gave them.
    std::optional<ServerProfile> profile;
    // Why the line cannot be imported; empty when it can.
    QString reason;

    bool importable() const { return reason.isEmpty(); }
};

namespace SshConfigImport {

// ~/.ssh/config of the current user.
QString defaultConfig();

// Every alias of config in file order, each resolved by ssh -G and turned into a
// profile (name = alias, auth key, the first existing identity file, no units) that
// is validated as the editor validates a save. Aliases that need a jump host, fail
// validation or match an existing profile (or an earlier line) in host, port and
// user are marked with the reason. Relative Include paths resolve under
// ~/.ssh whatever config is.
//
// Throws ToolError "未找到 ~/.ssh/config。" when nothing is at config, and
// CancellationError on a stop request. Blocks: call it on a pool thread.
QList<ImportCandidate> candidates(const QString& config, const QList<ServerProfile>& existing,
                                  std::stop_token stop = {});

} // namespace SshConfigImport
