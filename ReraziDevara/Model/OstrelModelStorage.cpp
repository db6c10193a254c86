#include "ReraziDevara/Model/OstrelModel.h"
#include "ReraziDevara/Model/ProfileFile.h"
#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/FileEntry.h"
#include "core/base/FileIO.h"
#include "core/records/ProfileJson.h"
#include "core/ssh/OstrelPaths.h"

#include <QSet>

namespace {

constexpr int autoRefreshMilliseconds = 30'000;

QList<ServerProfile> readProfiles(const QString& path) {
    const std::optional<FileRead> read = readRegularFile(path, ProfileFile::byteLimit);
    if (!read)
        throw ToolError(QStringLiteral("连接配置不是普通文件。"));
    if (read->overflowed)
        throw ToolError(QStringLiteral("连接配置超过读取上限。"));

    const QList<ServerProfile> profiles = decodeProfiles(read->data);
    if (profiles.size() > ProfileFile::profileLimit)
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

} // namespace

void OstrelModel::load() {
    try {
        OstrelPaths::prepare();
        const QString path = profilesURL();
        if (fileEntryExists(path))
            m_profiles = readProfiles(path);
    } catch (const std::exception& failure) {
        m_error = QStringLiteral("载入连接失败：") + describe(failure);
        m_loaded = false;
        m_profiles.clear();
        return;
    }
    if (m_profiles.isEmpty())
        return;
    const ServerProfile& first = m_profiles.first();
    m_selectedID = first.id;
    m_selectedUnit = first.units.isEmpty() ? QString() : first.units.first();
}

void OstrelModel::startAutoRefresh() {
    // Parented to the model: the timer dies with it and a tick never outlives it.
    m_timer = new QTimer(this);
    m_timer->setInterval(autoRefreshMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &OstrelModel::timerTick);
    m_timer->start();
}

void OstrelModel::persist(const QList<ServerProfile>& profiles) const {
    if (!m_loaded)
        throw ToolError(QStringLiteral("旧配置读取失败，为避免覆盖，请先处理配置问题后重启应用。"));
    const QByteArray data = encodeProfiles(profiles);
    // The loader refuses a larger file; writing one would lock the user out at the
    // next launch.
    if (data.size() > ProfileFile::byteLimit)
        throw ToolError(QStringLiteral("连接配置超过读取上限。"));
    writeAtomically(profilesURL(), data, 0600);
}
