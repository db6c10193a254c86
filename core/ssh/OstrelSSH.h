#pragma once

#include "core/credentials/conversation/StoreFailure.h"
#include "core/records/ServerProfile.h"
#include "core/runner/ProcessRunner.h"
#include "core/ssh/OstrelPaths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

class AnswerChannel;
class ToolError;

// One profile turned into invocations of the system's OpenSSH tools. A plain value.
// Every operation that runs a program blocks its thread; call it on a pool thread.
class OstrelSSH {
public:
    struct Environment {
        EnvironmentValues values;
        std::optional<QString> requestID;
        // Where the channel could not be set up: a copy of the profile's secret was
        // stored in the provider's in-memory collection under requestID.
        bool holdsSecret = false;
        // The channel that looks the profile's secret up and hands it to the askpass
        // process, for as long as this value lives; it also tells whether ssh asked.
        std::shared_ptr<AnswerChannel> channel;

        // Why the store could not give the profile's secret, when it could not and
        // ssh asked for it; for when ssh has ended.
        std::optional<StoreCause> storeFailureAsked() const;
    };

    struct Scan {
        QByteArray keys;
        QString fingerprints;
    };

    static constexpr std::chrono::seconds executeTimeout{35};
    // Longer than any execute keeps its one-shot request in the store once created:
    // ssh's 35 s with the kill 2 s later, then withdrawing it (a few replies of the
    // store, at most 3 s each). An older request belongs to no running instance.
    static constexpr std::chrono::seconds requestLifetime{60};

    explicit OstrelSSH(ServerProfile profile, QString directory = OstrelPaths::support(),
                       std::optional<QString> knownHostsOverride = std::nullopt);

    const ServerProfile& profile() const { return m_profile; }
    const QString& directory() const { return m_directory; }
    const std::optional<QString>& knownHostsOverride() const { return m_knownHostsOverride; }

    // The override, else directory + "/known_hosts_" + the profile's UUID text.
    QString knownHosts() const;

    // The argument list for /usr/bin/ssh (without the program path).
    QStringList arguments(const QString& script) const;

    // Prepares the directory, writes the askpass wrapper and sets up an AnswerChannel
    // named by RERAZIDEVARA_ASKPASS_CHANNEL that hands the profile's secret over. The
    // first lookup of a profile in this process ends before this returns; a later one
    // runs on the channel's thread meanwhile. Where the channel cannot be set up, a
    // one-shot copy of the secret goes to the provider's in-memory collection instead;
    // where the provider has none either, the channel's ToolError is thrown. Throws
    // ToolError or SystemError.
    Environment environment() const;

    // The askpass wrapper: "#!/bin/sh", then a line that starts the askpass helper
    // with this program's path, or where there is no helper this program itself
    // with "--askpass", passing on ssh's arguments. Throws ToolError "无法定位应用。".
    static QString wrapperText();

    // ssh-keyscan, then ssh-keygen -lf. Throws ToolError, SystemError or
    // CancellationError.
    Scan scan(std::stop_token stop = {}) const;

    // Replaces knownHosts() with keys (0600). Throws ToolError or SystemError.
    void trust(const QByteArray& keys) const;

    // Something is at knownHosts(): the host's keys were confirmed once. An entry
    // that cannot be looked at counts, so that ssh reports the real failure.
    bool isTrusted() const;

    // Removes the application's own known-hosts file of the profile; a file that
    // cannot be removed is left. An override is never removed.
    void forget() const;

    // Runs script on the server and returns its output text. Throws ToolError,
    // SystemError or CancellationError. timeout exists for tests only.
    QString execute(const QString& script, std::stop_token stop = {},
                    ProcessRunner::Timeout timeout = executeTimeout) const;

    // What a run that keeps its newest output returned.
    struct Newest {
        QString text;
        // Output past ProcessRunner's cap came first and was dropped.
        bool olderDropped = false;
    };
    // execute for a script whose output ends with what matters most (a log): output
    // past the cap drops its oldest part instead of ending the run.
    Newest executeKeepingNewest(const QString& script, std::stop_token stop = {},
                                ProcessRunner::Timeout timeout = executeTimeout) const;

private:
    static void keepOneShotCopy(Environment& environment, const QByteArray& secret,
                                const ToolError& noChannel);
    Newest run(const QString& script, std::stop_token stop, ProcessRunner::Timeout timeout,
               ProcessRunner::Overflow overflow) const;

    ServerProfile m_profile;
    QString m_directory;
    std::optional<QString> m_knownHostsOverride;
};
