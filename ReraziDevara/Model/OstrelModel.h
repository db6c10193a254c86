#pragma once

#include "ReraziDevara/Model/OperationSlot.h"
#include "ReraziDevara/Model/OstrelPrompts.h"
#include "core/records/ProfileStore.h"
#include "core/records/ServerProfile.h"
#include "core/records/ServerSnapshot.h"
#include "core/sshconfig/ImportCandidate.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <stop_token>
#include <utility>

// The one observable object behind the window. Lives on the main thread; every
// field is read and written there, and each change is announced by its signal.
// Every call that may block (ssh, the Secret Service, ssh -G) runs on the blocking
// pool, awaited by a coroutine on the main thread; nothing here waits in a nested
// event loop. Operations run one at a time: while one runs (busy) no refresh, journal
// read or import starts. The one exception is the editor's save, which may come while
// a refresh runs and does not stop it; a save that stores or deletes a secret is an
// operation of its own until the store has answered.
class OstrelModel : public QObject {
    Q_OBJECT

public:
    // preview: the fixed sample data, no file touched, no timer. Otherwise loads
    // servers.json and starts the 30-second timer. prompts must outlive the model.
    OstrelModel(bool preview, OstrelPrompts& prompts, QObject* parent = nullptr);
    ~OstrelModel() override;

    const QList<ServerProfile>& profiles() const { return m_profiles; }
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    const QHash<QUuid, ServerSnapshot>& snapshots() const { return m_snapshots; }
    const QHash<QUuid, QString>& messages() const { return m_messages; }
    const QHash<QUuid, QString>& errors() const { return m_errors; }
    bool busy() const { return m_busy; }
    bool autoRefresh() const { return m_autoRefresh; }
    const QString& status() const { return m_status; }
    const std::optional<QString>& error() const { return m_error; }
    // Holds the fixed sample data: no sample of a server ever arrives.
    bool preview() const { return m_preview; }
    bool editing() const { return m_editing; }
    const ServerProfile& draft() const { return m_draft; }
    const QString& portText() const { return m_portText; }
    const QString& unitsText() const { return m_unitsText; }
    const QString& credential() const { return m_credential; }
    bool clearCredential() const { return m_clearCredential; }
    const QString& selectedUnit() const { return m_selectedUnit; }
    const QString& logs() const { return m_logs; }
    // The error banner tells that the keyring did not allow this program to read the
    // saved secrets, and offers to ask again (askAccessAgain).
    bool accessQuestionOffered() const { return m_accessQuestionOffered; }
    // A save waits for the keyring to be unlocked at the provider's own window.
    bool unlockWaiting() const { return m_unlockWaiting; }
    // For the store's thread, through the event loop: the running save now waits for
    // an unlock. Ignored once no save runs.
    void showUnlockWaiting();
    // The editor is given up: a save that still waits for the store (an unlock
    // prompt's answer included) ends at once, and nothing is saved.
    void cancelSave();

    // Two-way bound fields. Each setter emits its signal only when the value changes.
    void setSelectedID(const std::optional<QUuid>& id);
    void setAutoRefresh(bool on);
    void setError(const std::optional<QString>& error);
    void setEditing(bool editing);
    void setDraft(const ServerProfile& draft);
    void setPortText(const QString& text);
    void setUnitsText(const QString& text);
    void setCredential(const QString& text);
    void setClearCredential(bool on);
    void setSelectedUnit(const QString& unit);
    void setLogs(const QString& text);

    std::optional<ServerProfile> selected() const;
    std::optional<ServerSnapshot> snapshot() const;
    static QString profilesURL();

    void refreshAll();
    void refreshSelected(bool recheck);
    void cancel();
    void selectionChanged();

    void beginEdit(const std::optional<ServerProfile>& profile = std::nullopt);
    void pickKey();
    // Returns at once. A save that needs the store (a typed or cleared secret, the
    // secret of an identity it replaces) runs on until the store has answered, busy
    // meanwhile; the editor closes once servers.json holds the profile. Ignored while
    // an earlier save still waits for the store.
    void saveDraft();
    // Returns once the profile is gone from servers.json and the list; the deletion of
    // its secret runs on, busy meanwhile.
    void removeSelected();

    // Appends profiles in their order with one write of servers.json, refused as a
    // save from the editor is refused (file not loaded, validation, 100 profiles),
    // and selects the first. Trusts no host key: the first connection asks. On
    // failure error holds the reason, nothing changed, and the result is false.
    bool importProfiles(const QList<ServerProfile>& profiles);

    // What a discovery found in an SSH configuration.
    struct ImportDiscovery {
        QList<ImportCandidate> candidates;
        // Why nothing could be listed; empty when the list came.
        QString failure;
    };
    // The last discovery's outcome; none before its end.
    const std::optional<ImportDiscovery>& importDiscovery() const { return m_importDiscovery; }
    // Reads config with the files it includes and resolves each alias with ssh -G,
    // against the profiles as they are now, as an operation; importDiscovery holds the
    // outcome when it ends. Whatever else runs is cancelled first. options.progress is
    // told on the pool's thread.
    void discoverImport(const QString& config, SshConfigImport::Options options = {});
    // Stops a discovery that still runs (its dialog has closed); anything else runs on.
    void endImportDiscovery();

    void readLogs();

    // The user asks for the keyring's question about this program's access once
    // more: the banner closes and the selected server is refreshed, which asks.
    void askAccessAgain();

Q_SIGNALS:
    void profilesChanged();
    void selectedIDChanged();
    void snapshotsChanged();
    void messagesChanged();
    void errorsChanged();
    // One profile's entry in snapshots, messages or errors changed; sent right after
    // the map's own signal, so that a view with a row per profile redraws that row
    // without looking through all of them.
    void profileStateChanged(const QUuid& id);
    void busyChanged();
    void autoRefreshChanged();
    void statusChanged();
    void errorChanged();
    void editingChanged();
    void draftChanged();
    void portTextChanged();
    void unitsTextChanged();
    void credentialChanged();
    void clearCredentialChanged();
    void selectedUnitChanged();
    void logsChanged();
    void accessQuestionOfferedChanged();
    void importDiscoveryChanged();
    void unlockWaitingChanged();

private Q_SLOTS:
    // One tick of the 30-second auto-refresh timer. Private; tests reach it by name
    // through QMetaObject::invokeMethod.
    void timerTick();

private:
    // A failed run may come from saved secrets that cannot be reached at all (no
    // Secret Service, a locked keyring); the error banner says so, once per process.
    void showStoreNotice();

    // What one refresh cycle carries for its whole life.
    struct Cycle {
        QList<ServerProfile> profiles;
        QUuid token;
        std::stop_token stop;
        bool allowTrust = false;
        bool recheck = false;
    };

    // What one journal read carries for its whole life.
    struct LogRead {
        ServerProfile profile;
        QString unit;
        QUuid token;
        std::stop_token stop;
    };

    // What one save carries once its checks have passed.
    struct Save {
        ServerProfile working;
        // The id of the entry the working profile replaces, the draft's.
        QUuid replaces;
        std::optional<ServerProfile> old;
        bool identityChanged = false;
        // What to store under the working profile's id (empty: delete it); none
        // leaves the store alone.
        std::optional<QString> secret;
    };

    void showPreview();
    void load();
    void startAutoRefresh();
    // Refuses to write over a file that changed since this model read or wrote it.
    void persist(const QList<ServerProfile>& profiles);

    // Whether a cycle may scan a host it has no keys of and ask the user to trust it.
    enum class NewHosts { skip, askToTrust };
    // Whether a cycle scans and asks again for a host whose keys it holds.
    enum class KnownHosts { keep, recheck };
    void refresh(const QList<ServerProfile>& profiles, NewHosts newHosts, KnownHosts knownHosts);

    // The two slots: a refresh, journal read or discovery in m_operation; a save's or
    // removal's store calls in m_storeCall. busy is true while either runs.
    using Slot = OperationSlot OstrelModel::*;
    std::pair<QUuid, std::stop_token> beginOperation(Slot slot);
    void finishOperation(Slot slot, const QUuid& token);
    bool stillCurrent(const QUuid& token) const { return m_operation.current(token); }
    void showBusy();

    // Ends an operation's task however it leaves its scope, returning, failing or
    // destroyed with its model: the slot is freed when the task still owns it.
    class OperationEnd {
    public:
        OperationEnd(QPointer<OstrelModel> model, Slot slot, QUuid token);
        ~OperationEnd();
        OperationEnd(const OperationEnd&) = delete;
        OperationEnd& operator=(const OperationEnd&) = delete;

    private:
        QPointer<OstrelModel> m_model;
        Slot m_slot;
        QUuid m_token;
    };

    // Awaits body, the task of the operation that holds token in slot, and ends the
    // operation (OperationEnd). A failure that escapes body is shown in error as what
    // (the operation's name), "未完成：" and the failure's description.
    static QCoro::Task<> runOperation(QPointer<OstrelModel> model, Slot slot, QUuid token,
                                      QString what, QCoro::Task<> body);
    static QCoro::Task<> runCycle(QPointer<OstrelModel> model, Cycle cycle);
    // False when the cycle must end; the profile's outcome is recorded otherwise.
    static QCoro::Task<bool> visitProfile(QPointer<OstrelModel> model, Cycle cycle,
                                          ServerProfile profile);
    // prompts outlives the model; everything else is a copy, since the alert's own
    // event loop may outlast the model.
    static bool confirmFingerprints(OstrelPrompts& prompts, ServerProfile profile,
                                    QString fingerprints, bool recheck);
    static QCoro::Task<> runLogRead(QPointer<OstrelModel> model, LogRead read);
    static QCoro::Task<> runDiscovery(QPointer<OstrelModel> model, QString config,
                                      SshConfigImport::Options options,
                                      QList<ServerProfile> existing, QUuid token,
                                      std::stop_token stop);

    // saveDraft's checks; the first failure is thrown and ends up in error.
    Save checkedSave() const;
    static QCoro::Task<> runSave(QPointer<OstrelModel> model, Save save, QUuid token,
                                 std::stop_token stop);
    // Writes servers.json and shows the saved profile; false, with error set, when the
    // file could not be written.
    bool publishSave(const Save& save);
    // Deletes the removed profile's secret; one the store keeps stays pending.
    static QCoro::Task<> runSecretRemoval(QPointer<OstrelModel> model, ServerProfile profile,
                                          QUuid token, std::stop_token stop);
    // Secret removals the store could not carry out stay pending in the application
    // directory (PendingRemovals) and are finished in the background, once at launch
    // and at every timer tick, until the store carries them out.
    void keepRemovalPending(const QUuid& id);
    void removalDone(const QUuid& id);
    void finishPendingRemovals();
    static QCoro::Task<> finishRemovals(QPointer<OstrelModel> model);
    // Whether the store may hold a secret of profile: a password, or a key that a
    // pass-phrase may protect.
    static bool secretMayExist(const ServerProfile& profile);
    // The error for a secret removal that stays pending.
    static QString removalLeftPending(const QString& failure);
    void importSteps(const QList<ServerProfile>& profiles);
    // Selects profile, or nothing, with its first unit and an empty journal.
    void select(const std::optional<ServerProfile>& profile);

    // The one home of "emit only on change", for a field and for one entry of a
    // per-profile map. Defined beside the setters, their only callers.
    using Signal = void (OstrelModel::*)();
    template <typename T> void assign(T& field, const T& value, Signal changed);
    void assignEntry(QHash<QUuid, QString>& map, const QUuid& id, const QString& value,
                     Signal changed);

    void setProfiles(const QList<ServerProfile>& profiles);
    void setAccessQuestionOffered(bool offered);
    void setUnlockWaiting(bool waiting);
    void setStatus(const QString& status);
    void setMessage(const QUuid& id, const QString& message);
    void setProfileError(const QUuid& id, const QString& error);
    void removeProfileError(const QUuid& id);
    void setSnapshotFor(const QUuid& id, const ServerSnapshot& snapshot);
    void removeSnapshot(const QUuid& id);
    // Drops what the maps hold for id: snapshot, error and message, in this order.
    void forgetProfile(const QUuid& id);

    OstrelPrompts& m_prompts;
    const bool m_preview;

    QList<ServerProfile> m_profiles;
    std::optional<QUuid> m_selectedID;
    QHash<QUuid, ServerSnapshot> m_snapshots;
    QHash<QUuid, QString> m_messages;
    QHash<QUuid, QString> m_errors;
    bool m_busy = false;
    bool m_autoRefresh = false;
    QString m_status = QStringLiteral("添加服务器，开始查看运行状态。");
    std::optional<QString> m_error;
    bool m_editing = false;
    ServerProfile m_draft;
    QString m_portText = QStringLiteral("22");
    QString m_unitsText = QStringLiteral("nginx, ssh");
    QString m_credential;
    bool m_clearCredential = false;
    QString m_selectedUnit;
    QString m_logs;
    bool m_accessQuestionOffered = false;
    bool m_unlockWaiting = false;

    OperationSlot m_operation;
    OperationSlot m_storeCall;
    std::optional<ImportDiscovery> m_importDiscovery;
    // The token of the latest discovery.
    std::optional<QUuid> m_discovering;
    QTimer* m_timer = nullptr;
    bool m_loaded = true;
    bool m_finishingRemovals = false;
    ProfileStore::Stamp m_profilesStamp;
};
