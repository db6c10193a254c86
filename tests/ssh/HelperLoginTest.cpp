// Logins as the installed program makes them: this binary is built beside the
// program, so it finds the askpass helper where the program does and writes it into
// the wrapper. Asked to answer itself ("--askpass"), this binary refuses, unless a
// test lets it hand over to the built program: a login therefore goes through the
// helper alone. Against the real test sshd and gnome-keyring.
#include "core/base/Errors.h"
#include "core/base/UuidText.h"
#include "core/credentials/store/OstrelSecrets.h"
#include "core/ssh/OstrelPaths.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/ssh/AskpassItems.h"
#include "tests/ssh/Listing.h"
#include "tests/support/RuntimeOverride.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace {

// Set in this process for a run whose askpass may hand over to the program.
constexpr char handOverVariable[] = "RERAZIDEVARA_TEST_ASKPASS_HAND_OVER";

class HelperLogin : public ::testing::Test {
protected:
    void SetUp() override {
        profile.host = server.host();
        profile.port = server.port();
        profile.username = server.user();
    }

    void TearDown() override {
        EXPECT_EQ(listing(askpassAccounts()), "") << "a one-shot copy was left in the store";
        OstrelSecrets::save(QString(), uuidText(profile.id));
    }

    // Logs in twice with a stored secret, a pass-phrase of a key or a password: the
    // first login reads the secret before ssh starts, the second while ssh runs.
    // Returns what each printed or its failure, joined by "|".
    QString logIn(Auth auth) {
        const QString secret = QStringLiteral("secret of the helper test");
        profile.auth = auth;
        OstrelSecrets::save(QString(), uuidText(profile.id));
        profile.id = QUuid::createUuid();
        if (auth == Auth::key) {
            const SshServer::KeyPair pair =
                server.generateKeyPair(QStringLiteral("client"), secret);
            server.authorize(pair.publicKey);
            profile.keyPath = pair.privateKey;
        } else {
            server.setPassword(secret);
        }
        OstrelSecrets::save(secret, uuidText(profile.id));
        const OstrelSSH ssh(profile);
        ssh.trust(ssh.scan().keys);
        QStringList outcomes;
        for (int login = 0; login < 2; ++login) {
            try {
                outcomes << ssh.execute(QStringLiteral("printf ok"));
            } catch (const ToolError& error) {
                outcomes << QStringLiteral("failed: ") + error.message() + u'\n' + server.log();
            }
        }
        return outcomes.join(u'|');
    }

    SshServer server;
    ServerProfile profile;
};

TEST_F(HelperLogin, TheWrapperStartsTheHelperWithThisProgram) {
    const QString helper =
        QFileInfo(QStringLiteral(RERAZIDEVARA_ASKPASS_HELPER)).canonicalFilePath();
    ASSERT_EQ(OstrelPaths::askpassHelper(), helper) << "the helper is not beside this binary";
    EXPECT_EQ(OstrelSSH::wrapperText(), QStringLiteral("#!/bin/sh\nexec '%1' '%2' \"$@\"\n")
                                            .arg(helper, QCoreApplication::applicationFilePath()));
}

TEST_F(HelperLogin, PassphraseAndPasswordGoThroughTheHelper) {
    for (const Auth auth : {Auth::key, Auth::password}) {
        SCOPED_TRACE(auth == Auth::key ? "pass-phrase" : "password");
        EXPECT_EQ(logIn(auth).toStdString(), "ok|ok");
    }
}

// Where the channel cannot be set up, the copy waits in the store and the helper
// hands over to the program, which takes it from there.
TEST_F(HelperLogin, WithoutAChannelTheHelperHandsOverToTheProgram) {
    QString outcome;
    {
        const RuntimeOverride noRuntime(std::nullopt);
        qputenv(handOverVariable, "1");
        outcome = logIn(Auth::password);
        qunsetenv(handOverVariable);
    }
    EXPECT_EQ(outcome.toStdString(), "ok|ok");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--askpass") {
            if (std::getenv(handOverVariable) == nullptr)
                return 1;
            forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
        }
    }
    const QCoreApplication application(argc, argv);
    return runTests(argc, argv);
}
