#pragma once

#include "tests/support/BackgroundProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private ssh-agent listening on a socket in a temporary directory. ssh finds
// default identities only through the account's real home, which tests must not
// touch; an agent is the way to test a key login without a key path.
//
// The destructor kills the agent and removes its directory. Failures throw
// std::runtime_error with the reason.
class SshAgent {
public:
    SshAgent();
    ~SshAgent();
    SshAgent(const SshAgent&) = delete;
    SshAgent& operator=(const SshAgent&) = delete;

    // The value for SSH_AUTH_SOCK.
    QString socket() const;

    // Loads an unencrypted private key into the agent.
    void add(const QString& privateKeyPath);

private:
    QTemporaryDir m_directory;
    std::unique_ptr<BackgroundProcess> m_agent;
};
