#pragma once

#include "tests/model/ModelTestSupport.h"
#include "tests/support/SshServer.h"

#include <gtest/gtest.h>

#include <memory>

// One real sshd on 127.0.0.1 for the whole suite, the client key it accepts, and a
// fresh application directory for every test.
class ModelRemoteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // A profile that logs in to the test sshd with the accepted key, watching "ssh".
    static ServerProfile serverProfile(const QString& name);
    // A profile whose ssh connects to listener and then waits for ever; its host is
    // marked as trusted so that a refresh goes straight to ssh.
    static ServerProfile hangingProfile(const QString& name, const SilentListener& listener);
    // Scans and trusts the host as a confirmed first connection would.
    static void trust(const ServerProfile& profile);
    static QString knownHosts(const ServerProfile& profile);

    // Writes servers.json and loads it into a new model.
    std::unique_ptr<OstrelModel> load(const QList<ServerProfile>& profiles);

    static SshServer& server() { return *s_server; }
    static const SshServer::KeyPair& clientKey() { return s_key; }

    ScriptedPrompts prompts;

private:
    static inline std::unique_ptr<SshServer> s_server;
    static inline SshServer::KeyPair s_key;
    static inline std::string s_setupFailure;
};
