#pragma once

#include "tests/support/BackgroundProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real /usr/sbin/sshd on 127.0.0.1 at a free port, running as the current user
// from a configuration of its own in a temporary directory: its own host keys
// (Ed25519, ECDSA, RSA), authorized keys and log. Password and keyboard-interactive
// logins go through pam_wrapper's pam_matrix against a password file in that
// directory, so the machine's account files are never consulted. Key logins pass
// the same PAM account stage, which the fixture's password file always allows.
//
// The constructor starts the server and returns once it listens; the destructor
// kills it with every session it started and removes the directory. Every failure
// to set up throws std::runtime_error with the reason and sshd's log.
//
// Not thread-safe: drive one instance from one thread, one that outlives it (see
// BackgroundProcess); tests call ssh against it from any thread.
class SshServer {
public:
    struct KeyPair {
        QString privateKey; // path of the private key file
        QString publicKey;  // path of the ".pub" file beside it
    };

    SshServer();
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // The login name of the current user: the only account this server can log in.
    const QString& user() const { return m_user; }
    // The fixture's temporary directory (removed by the destructor).
    QString directory() const { return m_directory.path(); }
    // Everything sshd logged since the first start (for assertion messages).
    QString log() const;

    // Adds the public key in publicKeyPath to the authorized keys.
    void authorize(const QString& publicKeyPath);
    // The password that password and keyboard-interactive logins of user() need.
    // It must not contain ':' or a line feed (the password file's separators).
    void setPassword(const QString& password);

    // A new Ed25519 key pair named name in directory(); an empty passphrase leaves
    // the private key unencrypted.
    KeyPair generateKeyPair(const QString& name, const QString& passphrase = {}) const;

    // From now on every session prints output and exits with status, whatever the
    // client asked to run: a hostile server, or an account whose login shell is not
    // a shell (sshd's ForceCommand, a script in directory()). Host-key scans are
    // unaffected. The first call restarts sshd on the same port.
    void answerEverySession(const QByteArray& output, int status = 0);

    // Simulates a reinstalled server: new host keys, restarted on the same port.
    void replaceHostKeys();
    // Kills sshd and its sessions at once, as a server that goes away mid-run.
    void stop();
    // Starts it again on the same port after stop().
    void start();
    bool running() const;

private:
    void generateHostKeys();
    void writeConfiguration() const;
    bool launch();
    QString path(const QString& name) const;

    QTemporaryDir m_directory;
    QString m_user;
    quint16 m_port = 0;
    bool m_forced = false;
    std::unique_ptr<BackgroundProcess> m_sshd;
};
