// Responsiveness: the longest time the main thread's event loop does not turn while
// refreshAll visits 100 profiles, some on the test sshd (trusted), the rest on closed
// loopback ports; against the same loop left idle for as long. Then the same with the
// real window content drawing every change (offscreen): its longest stall, the most
// CPU time the main thread spent between two turns (the program's own part of a
// stall, without the time the thread waited for a processor), and the main thread's
// CPU time per cycle that the view adds against what the model alone takes.
// Runs under tests/support/run-test.sh --keyring.
#include "ReraziDevara/App/OstrelView.h"
#include "ReraziDevara/Model/OstrelModel.h"
#include "bench/EventLoopWatch.h"
#include "bench/SideBySide.h"
#include "core/records/ProfileJson.h"
#include "core/ssh/OstrelPaths.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <cstdio>
#include <exception>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int profileCount = 100;
// Every fifth profile reaches the sshd: its metric script alone sleeps one second.
constexpr int serverEvery = 5;
// Each round is one cycle without and one with the view, a good 20 seconds each, and
// the idle loop for as long as the first of them took: a longer watch meets more of
// the machine's own hiccups.
constexpr int rounds = 3;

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
    struct Cycle {
        LoopTimes loop;
        double cpu;
    };
    // One refreshAll of a freshly loaded model, with or without the window's content.
    const auto cycle = [&](bool withView) {
        OstrelModel model(false, prompts);
        if (model.profiles().size() != profileCount)
            throw std::runtime_error("servers.json did not load");
        std::unique_ptr<OstrelView> view;
        if (withView) {
            view = std::make_unique<OstrelView>(model);
            view->resize(1100, 780);
            view->show();
            QApplication::processEvents();
        }
        const double cpuBefore = threadCpuMilliseconds();
        const LoopTimes loop =
            watchEventLoop([&] { model.refreshAll(); }, [&] { return !model.busy(); });
        const double cpu = threadCpuMilliseconds() - cpuBefore;
        int updated = 0;
        for (const ServerProfile& profile : profiles)
            updated += model.snapshots().contains(profile.id) ? 1 : 0;
        if (updated != profileCount / serverEvery)
            throw std::runtime_error("the sshd profiles were not all collected");
        return Cycle{loop, cpu};
    };

    std::vector<double> idleStalls, modelStalls, viewStalls, modelWork, viewWork, modelCpu, viewCpu;
    for (int round = 0; round < rounds; ++round) {
        const Cycle alone = cycle(false);
        const Cycle drawn = cycle(true);
        QElapsedTimer idle;
        idle.start();
        idleStalls.push_back(
            watchEventLoop([] {}, [&] { return idle.elapsed() >= alone.loop.elapsed; })
                .longestStall);
        modelStalls.push_back(alone.loop.longestStall);
        viewStalls.push_back(drawn.loop.longestStall);
        modelWork.push_back(alone.loop.longestWork);
        viewWork.push_back(drawn.loop.longestWork);
        modelCpu.push_back(alone.cpu);
        viewCpu.push_back(drawn.cpu - alone.cpu);
    }

    SideBySide bench{"event loop: refreshAll of 100 hosts", "longest stall, refreshing",
                     "longest stall, idle", 16, 1};
    bench.bound = SideBySide::Bound::ours;
    bench.report(modelStalls, idleStalls);
    SideBySide drawn{"event loop: refreshAll, real view", "longest stall, with view",
                     "longest stall, model only", 8, 1};
    drawn.bound = SideBySide::Bound::ours;
    drawn.report(viewStalls, modelStalls);
    SideBySide work{"main-thread work between two turns", "most CPU, with view",
                    "most CPU, model only", 8, 1};
    work.bound = SideBySide::Bound::ours;
    work.report(viewWork, modelWork);
    SideBySide cpu{"main-thread CPU per refreshAll", "added by the view", "model alone", 1, 1};
    cpu.report(viewCpu, modelCpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
    // The view draws into offscreen buffers: the work of a real window, without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    try {
        return measure();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "responsiveness_bench: %s\n", failure.what());
        return 1;
    }
}
