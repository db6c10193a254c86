// Responsiveness: refreshAll over 100 profiles, each a real ssh session to the test
// sshd running the whole metric script (its one-second sample included), with and
// without the real window content drawing every change (offscreen). Rows: the
// longest time the main thread's event loop does not turn, against the same loop
// left idle; the same with the view, whose first cycle is the first the process
// draws (its fonts not yet loaded); the most CPU time the main thread spent between
// two turns (the program's own part of a stall, without the time the thread waited
// for a processor); and the CPU time a cycle takes, on the main thread and in the
// whole process, measured in cycles of their own without the 1 ms ticker, whose own
// cost would otherwise count as the program's; and the view's CPU time once more with
// the status bar's spinner stopped, to tell its frames from the rest of the view's
// work. A cycle takes a good 100 s; one round by default, RERAZIDEVARA_BENCH_ROUNDS for
// more (and RERAZIDEVARA_BENCH_PROFILES for fewer profiles, to look into a change
// quickly). Runs under tests/support/run-test.sh --keyring.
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
#include <QEvent>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A positive number from the environment, or fallback.
int setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    const int number = value ? std::atoi(value) : 0;
    return number > 0 ? number : fallback;
}

const int profileCount = setting("RERAZIDEVARA_BENCH_PROFILES", 100);

int rounds() {
    return setting("RERAZIDEVARA_BENCH_ROUNDS", 1);
}

// The CPU time of the whole process (every thread; not its ssh children).
double processCpuMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Keeps the spinner from starting its timer, which it does when shown: it is drawn, but
// the view neither wakes up for it nor draws its frames, and does all its other work.
class SpinnerStop final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Show; }
};

// Never asked during refreshAll, which trusts no new host.
class NoPrompts final : public OstrelPrompts {
public:
    Answer alert(const Alert&) override { return Answer::dismissed; }
    std::optional<QString> chooseFile(const FileChoice&) override { return std::nullopt; }
};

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
        profile.port = server.port();
        profile.username = server.user();
        profile.auth = Auth::key;
        profile.keyPath = key.privateKey;
        profile.units = {QStringLiteral("ssh")};
        const OstrelSSH ssh(profile);
        if (hostKeys.isEmpty())
            hostKeys = ssh.scan().keys;
        ssh.trust(hostKeys);
        profiles.append(profile);
    }
    OstrelPaths::prepare();
    writeFile(OstrelModel::profilesURL(), encodeProfiles(profiles));

    NoPrompts prompts;
    struct Cycle {
        LoopTimes loop;
        double threadCpu = 0;
        double processCpu = 0;
    };
    // One refreshAll of a freshly loaded model, with or without the window's content;
    // watched by the 1 ms ticker, or left alone and timed by CPU.
    const auto cycle = [&](bool withView, bool watched, bool spinnerStopped = false) {
        OstrelModel model(false, prompts);
        if (model.profiles().size() != profileCount)
            throw std::runtime_error("servers.json did not load");
        std::unique_ptr<OstrelView> view;
        SpinnerStop stop;
        if (withView) {
            view = std::make_unique<OstrelView>(model);
            if (spinnerStopped) {
                QWidget* spinner = view->findChild<QWidget*>(QStringLiteral("spinner"));
                if (!spinner)
                    throw std::runtime_error("the view has no spinner to stop");
                spinner->installEventFilter(&stop);
            }
            view->resize(1100, 780);
            view->show();
            QApplication::processEvents();
        }
        Cycle result;
        const double threadBefore = threadCpuMilliseconds();
        const double processBefore = processCpuMilliseconds();
        if (watched) {
            result.loop =
                watchEventLoop([&] { model.refreshAll(); }, [&] { return !model.busy(); });
        } else {
            QEventLoop loop;
            QObject::connect(&model, &OstrelModel::busyChanged, &loop, [&] {
                if (!model.busy())
                    loop.quit();
            });
            model.refreshAll();
            if (model.busy())
                loop.exec();
        }
        result.threadCpu = threadCpuMilliseconds() - threadBefore;
        result.processCpu = processCpuMilliseconds() - processBefore;
        int updated = 0;
        for (const ServerProfile& profile : profiles)
            updated += model.snapshots().contains(profile.id) ? 1 : 0;
        if (updated != profileCount)
            throw std::runtime_error("not every profile was collected: " + std::to_string(updated) +
                                     " of " + std::to_string(profileCount));
        return result;
    };

    std::vector<double> idleStalls, modelStalls, viewStalls, modelWork, viewWork, modelCpu, viewCpu,
        stoppedCpu, modelProcess, viewProcess;
    for (int round = 0; round < rounds(); ++round) {
        // The view first: in the first round, the first the process draws.
        const Cycle drawn = cycle(true, true);
        const Cycle alone = cycle(false, true);
        QElapsedTimer idle;
        idle.start();
        idleStalls.push_back(
            watchEventLoop([] {}, [&] { return idle.elapsed() >= alone.loop.elapsed; })
                .longestStall);
        modelStalls.push_back(alone.loop.longestStall);
        viewStalls.push_back(drawn.loop.longestStall);
        modelWork.push_back(alone.loop.longestWork);
        viewWork.push_back(drawn.loop.longestWork);
        const Cycle plain = cycle(false, false);
        const Cycle plainDrawn = cycle(true, false);
        const Cycle withoutSpinner = cycle(true, false, true);
        modelCpu.push_back(plain.threadCpu);
        viewCpu.push_back(plainDrawn.threadCpu - plain.threadCpu);
        stoppedCpu.push_back(withoutSpinner.threadCpu - plain.threadCpu);
        modelProcess.push_back(plain.processCpu);
        viewProcess.push_back(plainDrawn.processCpu);
    }

    SideBySide bench{"event loop: refreshAll of " + std::to_string(profileCount) + " hosts",
                     "longest stall, refreshing", "longest stall, idle", 16, 1};
    bench.bound = SideBySide::Bound::ours;
    bench.report(modelStalls, idleStalls);
    SideBySide drawn{"event loop: refreshAll, real view", "longest stall, with view",
                     "longest stall, model only", 8, 1};
    drawn.bound = SideBySide::Bound::ours;
    drawn.report(viewStalls, modelStalls);
    SideBySide work{"main-thread work between two turns", "most CPU, with view",
                    "most CPU, model only", 4, 1};
    work.bound = SideBySide::Bound::ours;
    work.report(viewWork, modelWork);
    SideBySide cpu{"main-thread CPU per refreshAll", "added by the view", "model alone", 1, 1};
    cpu.report(viewCpu, modelCpu);
    SideBySide stopped{"main-thread CPU, spinner stopped", "added by the view", "model alone", 0,
                       1};
    stopped.bound = SideBySide::Bound::none;
    stopped.report(stoppedCpu, modelCpu);
    SideBySide process{"process CPU per refreshAll", "model and view", "model alone", 2000, 1};
    process.bound = SideBySide::Bound::ours;
    process.report(viewProcess, modelProcess);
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
