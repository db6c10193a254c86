#include "ReraziDevara/Model/OstrelModel.h"

#include "core/ssh/OstrelPaths.h"

#include <algorithm>

OstrelModel::OstrelModel(bool preview, OstrelPrompts& prompts, QObject* parent)
    : QObject(parent)
    , m_prompts(prompts) {
    if (preview) {
        showPreview();
        return;
    }
    load();
    startAutoRefresh();
}

OstrelModel::~OstrelModel() {
    // A task still winding down finds the model gone; its child need not run on.
    if (m_operation)
        m_operation->request_stop();
}

void OstrelModel::showPreview() {
    ServerProfile sample;
    sample.name = QStringLiteral("示例服务器");
    sample.host = QStringLiteral("db.example.com");

    m_profiles = {sample};
    m_selectedID = sample.id;
    m_selectedUnit = QStringLiteral("nginx");

    ServerSnapshot snapshot;
    snapshot.hostname = QStringLiteral("demo-node-01");
    snapshot.kernel = QStringLiteral("6.8.0");
    snapshot.cpuPercent = 12.4;
    snapshot.memoryTotalKB = 8388608;
    snapshot.memoryAvailableKB = 5400000;
    snapshot.diskTotalKB = 83886080;
    snapshot.diskUsedKB = 29360128;
    snapshot.load = QStringLiteral("0.12 0.18 0.21");
    snapshot.uptime = 1555200;
    const auto running = [](const QString& unit) {
        return ServiceState{unit, QStringLiteral("active"), QStringLiteral("running"),
                            QStringLiteral("loaded")};
    };
    snapshot.services = {running(QStringLiteral("nginx")), running(QStringLiteral("ssh"))};
    snapshot.capturedAt = QDateTime::currentDateTime();
    m_snapshots.insert(sample.id, snapshot);

    m_messages.insert(sample.id, QStringLiteral("界面示例"));
    m_status = QStringLiteral("界面示例 · 未建立网络连接");
}

std::optional<ServerProfile> OstrelModel::selected() const {
    if (!m_selectedID)
        return std::nullopt;
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&](const ServerProfile& p) { return p.id == *m_selectedID; });
    if (found == m_profiles.cend())
        return std::nullopt;
    return *found;
}

std::optional<ServerSnapshot> OstrelModel::snapshot() const {
    if (!m_selectedID)
        return std::nullopt;
    const auto found = m_snapshots.constFind(*m_selectedID);
    if (found == m_snapshots.cend())
        return std::nullopt;
    return *found;
}

QString OstrelModel::profilesURL() {
    return OstrelPaths::support() + QStringLiteral("/servers.json");
}

void OstrelModel::selectionChanged() {
    const auto profile = selected();
    setSelectedUnit(profile && !profile->units.isEmpty() ? profile->units.first() : QString());
    setLogs(QString());
}

void OstrelModel::setSelectedID(const std::optional<QUuid>& id) {
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
}

void OstrelModel::setAutoRefresh(bool on) {
    if (m_autoRefresh == on)
        return;
    m_autoRefresh = on;
    Q_EMIT autoRefreshChanged();
}

void OstrelModel::setError(const std::optional<QString>& error) {
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void OstrelModel::setEditing(bool editing) {
    if (m_editing == editing)
        return;
    m_editing = editing;
    Q_EMIT editingChanged();
}

void OstrelModel::setDraft(const ServerProfile& draft) {
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void OstrelModel::setPortText(const QString& text) {
    if (m_portText == text)
        return;
    m_portText = text;
    Q_EMIT portTextChanged();
}

void OstrelModel::setUnitsText(const QString& text) {
    if (m_unitsText == text)
        return;
    m_unitsText = text;
    Q_EMIT unitsTextChanged();
}

void OstrelModel::setCredential(const QString& text) {
    if (m_credential == text)
        return;
    m_credential = text;
    Q_EMIT credentialChanged();
}

void OstrelModel::setClearCredential(bool on) {
    if (m_clearCredential == on)
        return;
    m_clearCredential = on;
    Q_EMIT clearCredentialChanged();
}

void OstrelModel::setSelectedUnit(const QString& unit) {
    if (m_selectedUnit == unit)
        return;
    m_selectedUnit = unit;
    Q_EMIT selectedUnitChanged();
}

void OstrelModel::setLogs(const QString& text) {
    if (m_logs == text)
        return;
    m_logs = text;
    Q_EMIT logsChanged();
}

void OstrelModel::setProfiles(const QList<ServerProfile>& profiles) {
    if (m_profiles == profiles)
        return;
    m_profiles = profiles;
    Q_EMIT profilesChanged();
}

void OstrelModel::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void OstrelModel::setStatus(const QString& status) {
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void OstrelModel::setMessage(const QUuid& id, const QString& message) {
    const auto found = m_messages.constFind(id);
    if (found != m_messages.cend() && *found == message)
        return;
    m_messages.insert(id, message);
    Q_EMIT messagesChanged();
}

void OstrelModel::setProfileError(const QUuid& id, const QString& error) {
    const auto found = m_errors.constFind(id);
    if (found != m_errors.cend() && *found == error)
        return;
    m_errors.insert(id, error);
    Q_EMIT errorsChanged();
}

void OstrelModel::removeProfileError(const QUuid& id) {
    if (m_errors.remove(id))
        Q_EMIT errorsChanged();
}

void OstrelModel::setSnapshotFor(const QUuid& id, const ServerSnapshot& snapshot) {
    m_snapshots.insert(id, snapshot);
    Q_EMIT snapshotsChanged();
}

void OstrelModel::removeSnapshot(const QUuid& id) {
    if (m_snapshots.remove(id))
        Q_EMIT snapshotsChanged();
}

void OstrelModel::forgetProfile(const QUuid& id) {
    removeSnapshot(id);
    removeProfileError(id);
    if (m_messages.remove(id))
        Q_EMIT messagesChanged();
}
