#include "core/records/ProfileStore.h"

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/FileEntry.h"
#include "core/base/FileIO.h"
#include "core/records/ProfileJson.h"

#include <QSet>

namespace ProfileStore {

QList<ServerProfile> read(const QString& path) {
    if (!fileEntryExists(path))
        return {};
    const std::optional<FileRead> file = readRegularFile(path, byteLimit);
    if (!file)
        throw ToolError(QStringLiteral("连接配置不是普通文件。"));
    if (file->overflowed)
        throw ToolError(QStringLiteral("连接配置超过读取上限。"));

    const QList<ServerProfile> profiles = decodeProfiles(file->data);
    if (profiles.size() > profileLimit)
        throw ToolError(QStringLiteral("连接数量超过100项。"));
    QSet<QUuid> ids;
    for (const ServerProfile& profile : profiles)
        ids.insert(profile.id);
    if (ids.size() < profiles.size())
        throw ToolError(QStringLiteral("连接 ID 重复。"));
    // A key file that went missing must not lock the user out of all profiles.
    for (const ServerProfile& profile : profiles)
        profile.validate(false);
    return profiles;
}

void write(const QString& path, const QList<ServerProfile>& profiles) {
    const QByteArray data = encodeProfiles(profiles);
    // The reader refuses a larger file; writing one would lock the user out at the
    // next launch.
    if (data.size() > byteLimit)
        throw ToolError(QStringLiteral("连接配置超过读取上限。"));
    writeAtomically(path, data, 0600);
}

void removeLeftovers(const QString& path) {
    removeStaleTemporaries(path, std::chrono::minutes(1));
}

} // namespace ProfileStore
