// Responsiveness: the longest time the main thread's event loop does not turn while
// refreshAll visits 100 profiles, some on the test sshd (trusted), the rest on closed
// loopback ports; against the same loop left idle. Runs under
// tests/support/run-test.sh --keyring.
#include "ReraziDevara/Model/OstrelModel.h"
#include "bench/EventLoopWatch.h"
#include "bench/SideBySide.h"
#include "core/records/ProfileJson.h"
#include "core/ssh/OstrelPaths.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <cstdio>
#include <exception>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int profileCount = 100;
// Every fifth profile reaches the sshd: its metric script alone sleeps one second.
constexpr int serverEvery = 5;
constexpr int idleMilliseconds = 5000;

// Never asked during refreshAll, which trusts no new host.
class NoPrompts final : public OstrelPrompts {
public:
    Answer alert(const Alert&) override { return Answer::dismissed; }
    std::optional<QString> chooseFile(const FileChoice&) override { return std::nullopt; }
};

// A loopback port that refuses connections: bound once to find it free, then closed.
quint16 closedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(socket);
    return ntohs(address.sin_port);
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

int measure() {
    SshServer server;
    const SshServer::KeyPair key = server.generateKeyPair(QStringLiteral("client"));
    server.authorize(key.publicKey);

    QList<ServerProfile> profiles;
    QByteArray hostKeys;
    for (int i = 0; i < profileCount; ++i) {
        ServerProfile profile;
        profile.name = QStringLiteral("server-%1").arg(i);
        profile.host = server.host();
        profile.port = i % serverEvery == 0 ? server.port() : closedPort();
        profile.username = server.user();
        profile.auth = Auth::key;
        profile.keyPath = key.privateKey;
        profile.units = {QStringLiteral("ssh")};
        const OstrelSSH ssh(profile);
        if (hostKeys.isEmpty())
            hostKeys = ssh.scan().keys;
        // A closed port needs a known-hosts file as well, or no ssh is started for it.
        ssh.trust(hostKeys);
        profiles.append(profile);
    }
    OstrelPaths::prepare();
    writeFile(OstrelModel::profilesURL(), encodeProfiles(profiles));

    NoPrompts prompts;
    OstrelModel model(false, prompts);
    if (model.profiles().size() != profileCount)
        throw std::runtime_error("servers.json did not load");

    const double refreshing =
        watchEventLoop([&] { model.refreshAll(); }, [&] { return !model.busy(); }).longestStall;
    int updated = 0;
    for (const ServerProfile& profile : profiles)
        updated += model.snapshots().contains(profile.id) ? 1 : 0;
    if (updated != profileCount / serverEvery)
        throw std::runtime_error("the sshd profiles were not all collected");

    QElapsedTimer idle;
    idle.start();
    const double idling =
        watchEventLoop([] {}, [&] { return idle.elapsed() >= idleMilliseconds; }).longestStall;

    SideBySide bench{"event loop: refreshAll of 100 hosts", "longest stall, refreshing",
                     "longest stall, idle", 16, 1};
    bench.bound = SideBySide::Bound::ours;
    bench.report({refreshing}, {idling});
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
    const QCoreApplication application(argc, argv);
    try {
        return measure();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "responsiveness_bench: %s\n", failure.what());
        return 1;
    }
}
