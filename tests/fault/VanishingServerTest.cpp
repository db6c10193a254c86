// The test sshd is killed while the model collects from it: that profile fails with
// what the run printed, the cycle goes on to the next server, and the main thread
// never stops turning.
#include "ReraziDevara/Model/OstrelModel.h"
#include "tests/fault/ProcessWatch.h"
#include "tests/fault/RemoteProfiles.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/LivenessTicker.h"
#include "tests/support/SshServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The metric script's one-second pause, run by a login through the server at port:
// the collection is then half-way.
bool remoteScriptPauses(quint16 port) {
    const QByteArray connection = " 127.0.0.1 " + QByteArray::number(port) + '\0';
    for (const ProcessWatch::Entry& entry : ProcessWatch::all()) {
        if (entry.command == QStringLiteral("sleep") &&
            ProcessWatch::environmentOf(entry.pid).contains(connection))
            return true;
    }
    return false;
}

TEST(VanishingServerTest, ProfileFailsAndTheNextServerIsStillCollected) {
    clearSupportDirectory();
    SshServer vanishing;
    SshServer staying;
    const SshServer::KeyPair key = vanishing.generateKeyPair(QStringLiteral("client"));
    vanishing.authorize(key.publicKey);
    staying.authorize(key.publicKey);
    const ServerProfile lost = RemoteProfiles::keyLogin(vanishing, key, QStringLiteral("消失"));
    const ServerProfile kept = RemoteProfiles::keyLogin(staying, key, QStringLiteral("留下"));
    RemoteProfiles::trust(lost);
    RemoteProfiles::trust(kept);
    writeProfiles({lost, kept});
    ScriptedPrompts prompts;
    OstrelModel model(false, prompts);
    ASSERT_EQ(model.profiles().size(), 2);

    LivenessTicker ticker(10ms);
    ticker.start();

    model.refreshAll();
    ASSERT_TRUE(waitFor([&] { return remoteScriptPauses(vanishing.port()); }, 30'000))
        << "the collection never reached the server: " << vanishing.log().toStdString();
    vanishing.stop();
    // Killing the server blocks this thread itself; only the model's waits count.
    ticker.restart();
    ASSERT_TRUE(waitUntilIdle(model));
    ticker.stop();

    EXPECT_EQ(model.messages().value(lost.id), QStringLiteral("读取失败"));
    const QString failure = model.errors().value(lost.id);
    // What the script printed before the pause, then ssh's own complaint.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("RERAZIDEVARA_V1\n"))) << failure.toStdString();
    EXPECT_TRUE(
        failure.endsWith(QStringLiteral("Connection to 127.0.0.1 closed by remote host.\r\n")))
        << failure.toStdString();
    EXPECT_FALSE(model.snapshots().contains(lost.id));
    EXPECT_EQ(model.messages().value(kept.id), QStringLiteral("已更新"))
        << model.errors().value(kept.id).toStdString();
    EXPECT_TRUE(model.snapshots().contains(kept.id));
    EXPECT_TRUE(model.status().startsWith(QStringLiteral("本轮刷新完成 · ")))
        << model.status().toStdString();
    EXPECT_LT(ticker.longestGapMilliseconds(), 1'000);
}

} // namespace
