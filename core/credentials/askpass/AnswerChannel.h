#pragma once

#include "core/base/UniqueFd.h"
#include "core/credentials/askpass/RuntimeDirectory.h"
#include "core/credentials/conversation/StoreFailure.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

// A private way to hand one askpass answer to the askpass process of one ssh run:
// the secret stays in this process's memory and never reaches the provider or a disk.
//
// A Unix socket (never an abstract one, which any process of the network namespace
// could reach) in a fresh 0700 directory under $XDG_RUNTIME_DIR (RuntimeDirectory,
// which must be the user's own with mode 0700), served by a thread of its own. Only
// a peer that runs as the user (SO_PEERCRED) and whose parent is the process given to
// admitChildrenOf (the ssh run ssh starts its askpass from) is served; any other
// connection is closed and the channel keeps waiting. The first such peer ends the
// listening at once; it must send the request identifier and a line feed, and only
// then gets the secret, after which the channel is spent. The socket and its
// directory go with the object, however the run that owns it ends.
//
// The secret may be looked up on the channel's thread while ssh starts (ssh meets
// the server before it starts its askpass): a peer that connects meanwhile waits in
// the queue until the lookup has ended. The lookup is asked to stop when the object
// goes.
//
// The protocol: the client writes "<request id>\n"; the server writes the secret's
// bytes and closes, or closes without a byte when it refuses.
class AnswerChannel {
public:
    // What a lookup found: the secret (empty for none) and, when the store could not
    // give it, why.
    struct Found {
        QByteArray secret;
        std::optional<StoreCause> failure;
    };
    using Lookup = std::function<Found(std::stop_token)>;

    // peer is the only user id served; tests pass another to see the refusal.
    // Throws ToolError "无法保存钥匙串凭据：9。" with the reason in words
    // (StoreCause::noChannel) when the runtime directory cannot be used or the
    // socket cannot be set up; lookup is then never called.
    AnswerChannel(QString requestID, QByteArray secret, uid_t peer = geteuid());
    // What a lookup already found.
    AnswerChannel(QString requestID, Found found, uid_t peer = geteuid());
    // lookup runs on the channel's thread.
    AnswerChannel(QString requestID, Lookup lookup, uid_t peer = geteuid());
    ~AnswerChannel();
    AnswerChannel(const AnswerChannel&) = delete;
    AnswerChannel& operator=(const AnswerChannel&) = delete;

    // Serves children of parent only. Until it is called a connecting peer waits, as
    // long as a request may take. Safe from any thread.
    void admitChildrenOf(pid_t parent);

    // Removes the directories of channels whose process has ended without removing
    // them (killed with SIGKILL, crashed). A channel's directory carries its
    // process id; one whose process still runs is left alone, so that a second
    // instance of the program does not break the first one's login. Does nothing
    // where the runtime directory cannot be used.
    static void removeLeftovers();

    // The socket's file-system path, for RERAZIDEVARA_ASKPASS_CHANNEL.
    const QString& path() const noexcept { return m_path; }

    // The askpass process made its request: ssh asked for a secret. A channel with
    // the empty secret answers nothing, and so tells whether ssh needed one that
    // there was none of.
    bool asked() const noexcept { return m_asked.load(); }

    // The lookup's failure, once the askpass process has asked (the lookup has ended
    // by then); none before, or when the lookup found what there was.
    std::optional<StoreCause> failureIfAsked() const noexcept;

private:
    AnswerChannel(QString requestID, Lookup lookup, Found found, uid_t peer);
    void setUp();
    void removeDirectory() noexcept;
    void serve();
    bool fromTheAskpass(int connection);
    void answer(int connection);

    QByteArray m_request;
    Lookup m_lookup;
    QByteArray m_secret;
    std::optional<StoreCause> m_failure;
    uid_t m_peer;
    std::optional<RuntimeDirectory> m_runtime;
    // The channel's own directory: its name in the runtime directory and a
    // descriptor of it.
    QByteArray m_name;
    UniqueFd m_directory;
    QString m_path;
    UniqueFd m_listener;
    UniqueFd m_wake;
    std::mutex m_lock;
    std::condition_variable m_admitted;
    pid_t m_parent = 0;
    bool m_ending = false;
    std::atomic<bool> m_asked{false};
    std::stop_source m_stop;
    std::thread m_server;
};
