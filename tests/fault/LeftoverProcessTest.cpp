// After a cancel, a time-out or the model's destruction in the middle of an
// operation, nothing the application started is left: no child of this process,
// no zombie, and no member of any process group it started.
#include "ReraziDevara/Model/BlockingPool.h"
#include "ReraziDevara/Model/OstrelModel.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/fault/ProcessWatch.h"
#include "tests/fault/RemoteProfiles.h"
#include "tests/model/ModelRemoteFixture.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

namespace {

using namespace std::chrono_literals;

const std::string timedOut = "SSH 连接或采集超时。";

// How the operation starts and how it is interrupted. run returns once the
// interruption has been made; the test then waits for everything to end.
struct Interruption {
    const char* name;
    const char* program; // the child that must have been seen
    std::function<void(ModelRemoteTest&, ProcessWatch::Recorder&, SilentListener&)> run;
};

void PrintTo(const Interruption& row, std::ostream* out) {
    *out << row.name;
}

class LeftoverProcessTest : public ModelRemoteTest,
                            public ::testing::WithParamInterface<Interruption> {
public:
    std::unique_ptr<OstrelModel> loadProfiles(const QList<ServerProfile>& profiles) {
        return load(profiles);
    }
    static ServerProfile hanging(const SilentListener& listener, bool trusted) {
        ServerProfile profile = hangingProfile(QStringLiteral("挂起"), listener);
        if (!trusted)
            QFile::remove(knownHosts(profile));
        return profile;
    }
    static ServerProfile reachable() {
        const ServerProfile profile = serverProfile(QStringLiteral("正常"));
        trust(profile);
        return profile;
    }
};

bool seenRunning(const ProcessWatch::Recorder& recorder, const char* program) {
    const QString name = QStringLiteral("(%1)").arg(QLatin1String(program));
    return recorder.seen().join(u'\n').contains(name);
}

// Turns the event loop, looking at the process table, until program runs.
bool startsChild(ProcessWatch::Recorder& recorder, const char* program) {
    return waitFor(
        [&] {
            recorder.look();
            return seenRunning(recorder, program);
        },
        30'000);
}

// A model operation that is interrupted by stop once program has started.
Interruption modelCase(const char* name, const char* program, bool trusted,
                       std::function<void(std::unique_ptr<OstrelModel>&)> stop) {
    return {name, program,
            [=](ModelRemoteTest& test, ProcessWatch::Recorder& recorder, SilentListener& listener) {
                auto& fixture = static_cast<LeftoverProcessTest&>(test);
                std::unique_ptr<OstrelModel> model =
                    fixture.loadProfiles({LeftoverProcessTest::hanging(listener, trusted)});
                model->refreshSelected(false);
                ASSERT_TRUE(startsChild(recorder, program)) << program << " never started";
                ASSERT_TRUE(waitFor([&] { return listener.connections() > 0; }, 30'000));
                stop(model);
            }};
}

// OstrelSSH::execute with a one-second time-out, the process table watched meanwhile.
Interruption timeOutCase(const char* name, bool hangingServer, const char* script) {
    return {name, "ssh",
            [=](ModelRemoteTest&, ProcessWatch::Recorder& recorder, SilentListener& listener) {
                const OstrelSSH ssh(hangingServer ? LeftoverProcessTest::hanging(listener, true)
                                                  : LeftoverProcessTest::reachable());
                auto run = std::async(std::launch::async, [&] {
                    return RemoteProfiles::toolErrorOf(
                        [&] { ssh.execute(QString::fromUtf8(script), {}, 1s); });
                });
                while (run.wait_for(2ms) != std::future_status::ready)
                    recorder.look();
                EXPECT_EQ(run.get(), timedOut);
            }};
}

TEST_P(LeftoverProcessTest, NothingRemains) {
    SilentListener listener;
    ProcessWatch::Recorder recorder;

    GetParam().run(*this, recorder, listener);
    if (HasFatalFailure())
        return;

    // Well inside ssh's own 10-second connect time-out and ssh-keyscan's 8 seconds:
    // only the terminate, or the kill 2 seconds after it, ends them this soon.
    const bool ended = waitFor(
        [&] {
            recorder.look();
            return recorder.leftovers().isEmpty();
        },
        5'000);
    EXPECT_TRUE(ended) << recorder.leftovers().join(u'\n').toStdString();
    // Work still winding down on the pool could start something late.
    EXPECT_TRUE(blockingPool().waitForDone(10'000));
    spin(300);
    EXPECT_EQ(recorder.leftovers().join(u'\n').toStdString(), "");
    EXPECT_TRUE(seenRunning(recorder, GetParam().program))
        << recorder.seen().join(u'\n').toStdString();
    EXPECT_FALSE(recorder.groups().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fault, LeftoverProcessTest,
    ::testing::Values(modelCase("cancel_during_collection", "ssh", true,
                                [](std::unique_ptr<OstrelModel>& model) { model->cancel(); }),
                      modelCase("cancel_during_scan", "ssh-keyscan", false,
                                [](std::unique_ptr<OstrelModel>& model) { model->cancel(); }),
                      modelCase("model_destroyed_during_collection", "ssh", true,
                                [](std::unique_ptr<OstrelModel>& model) { model.reset(); }),
                      modelCase("model_destroyed_during_scan", "ssh-keyscan", false,
                                [](std::unique_ptr<OstrelModel>& model) { model.reset(); }),
                      timeOutCase("time_out_during_the_command", false, "sleep 30"),
                      timeOutCase("time_out_during_the_handshake", true, "exit 0")),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
