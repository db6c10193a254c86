#include "ReraziDevara/Model/OstrelModel.h"
#include "core/base/Errors.h"
#include "core/records/ProfileStore.h"

bool OstrelModel::importProfiles(const QList<ServerProfile>& imported) {
    try {
        importSteps(imported);
    } catch (const std::exception& failure) {
        setError(describe(failure));
        return false;
    }
    return true;
}

void OstrelModel::importSteps(const QList<ServerProfile>& imported) {
    if (imported.isEmpty())
        return;
    // The same refusals, in the same order, as a save from the editor.
    if (!m_loaded)
        throw ToolError(QStringLiteral("旧配置未能载入，不会覆盖原文件。"));
    for (const ServerProfile& profile : imported)
        profile.validate(true);
    if (m_profiles.size() + imported.size() > ProfileStore::profileLimit)
        throw ToolError(QStringLiteral("最多保存100台服务器。"));

    const QList<ServerProfile> updated = m_profiles + imported;
    persist(updated);

    setProfiles(updated);
    for (const ServerProfile& profile : imported)
        setMessage(profile.id, QStringLiteral("尚未连接"));
    const ServerProfile& first = imported.first();
    setSelectedID(first.id);
    setSelectedUnit(first.units.isEmpty() ? QString() : first.units.first());
    setLogs(QString());
}
