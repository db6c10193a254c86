// The credential store when no Secret Service can be reached: none or a numbered
// failure, quickly; the askpass mode exits 1 in silence; and nothing ever tries to
// launch a session bus of its own (GLib's dbus-launch autolaunch).
#include "tests/credentials/ChildRun.h"
#include "tests/credentials/TestAccounts.h"
#include "tests/support/SilentSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <gio/gio.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Far above the store's own deadline; only proves that nothing hung.
constexpr auto hangBound = 30s;

enum class Bus { MissingSocket, NoAddress, Silent };

class NoBusTest : public testing::TestWithParam<Bus> {
protected:
    void SetUp() override {
        const QString root = qEnvironmentVariable("TEST_ROOT");
        ASSERT_FALSE(root.isEmpty()) << "run through tests/support/run-test.sh";
        m_root = QDir(root);
        ASSERT_TRUE(m_root.mkpath(QStringLiteral("fake-bin")));
        ASSERT_TRUE(m_root.mkpath(QStringLiteral("silent-runtime")));
        m_marker = m_root.filePath(QStringLiteral("dbus-launch-ran"));
        QFile::remove(m_marker);
        // GLib autolaunches by running "dbus-launch" from PATH: this one only leaves
        // a mark and fails.
        QFile fake(m_root.filePath(QStringLiteral("fake-bin/dbus-launch")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fake.write("#!/bin/sh\n: > '" + m_marker.toUtf8() + "'\nexit 1\n");
        fake.close();
        ASSERT_TRUE(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner));
    }

    QProcessEnvironment environment(Bus bus) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("rerazidevara:0"));
        environment.insert(QStringLiteral("PATH"), m_root.filePath(QStringLiteral("fake-bin")) +
                                                       u':' + environment.value("PATH"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        switch (bus) {
        case Bus::MissingSocket:
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") +
                                   m_root.filePath(QStringLiteral("no-such-bus")));
            break;
        case Bus::NoAddress:
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
            break;
        case Bus::Silent:
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                               m_root.filePath(QStringLiteral("silent-runtime")));
            break;
        }
        return environment;
    }

    ChildResult probe(Bus bus, const QStringList& arguments) const {
        return runChild(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--probe")} + arguments, environment(bus));
    }

    ChildResult askpass(Bus bus, const QString& request) const {
        QProcessEnvironment env = environment(bus);
        env.insert(QStringLiteral("RERAZIDEVARA_ASKPASS_REQUEST"), request);
        return runChild(QStringLiteral(RERAZIDEVARA_BINARY),
                        {QStringLiteral("--askpass"), QStringLiteral("Password:")}, env);
    }

    bool autolaunched() const { return QFile::exists(m_marker); }

    QString silentBusPath() const { return m_root.filePath(QStringLiteral("silent-runtime/bus")); }

private:
    QDir m_root;
    QString m_marker;
};

// The numbers README lists: 1 for no Secret Service, 2 for one that does not answer.
const QString noServiceSave = QStringLiteral("无法保存钥匙串凭据：1");
const QString noServiceRemove = QStringLiteral("无法移除钥匙串凭据：1");
const QString noAnswerSave = QStringLiteral("无法保存钥匙串凭据：2");

TEST_P(NoBusTest, ReadIsNoneSavingFailsWithANumberAndAskpassExitsOneSilently) {
    const QString request = newRequestAccount();

    const ChildResult read = probe(GetParam(), {QStringLiteral("read"), request});
    EXPECT_EQ(read.out, "none");
    EXPECT_LT(read.elapsed, hangBound);

    const ChildResult save =
        probe(GetParam(), {QStringLiteral("save"), QStringLiteral("secret"), newProfileAccount()});
    EXPECT_EQ(QString::fromUtf8(save.out), noServiceSave);
    EXPECT_LT(save.elapsed, hangBound);

    const ChildResult remove = probe(GetParam(), {QStringLiteral("save"), QString(), request});
    EXPECT_EQ(QString::fromUtf8(remove.out), noServiceRemove);
    EXPECT_LT(remove.elapsed, hangBound);

    const ChildResult answer = askpass(GetParam(), request);
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.out, QByteArray());
    EXPECT_EQ(answer.err, QByteArray());
    EXPECT_LT(answer.elapsed, hangBound);

    EXPECT_FALSE(autolaunched()) << "something ran dbus-launch";
}

INSTANTIATE_TEST_SUITE_P(Unreachable, NoBusTest,
                         testing::Values(Bus::MissingSocket, Bus::NoAddress),
                         [](const testing::TestParamInfo<Bus>& info) {
                             return info.param == Bus::MissingSocket ? "MissingSocket"
                                                                     : "NoAddress";
                         });

// The bus in the runtime directory is found without DBUS_SESSION_BUS_ADDRESS, and a
// bus that never answers is cut off by the store's short reply limit (the long one is
// only for an unlock prompt actually shown), and ssh gets its refusal instead of
// waiting.
TEST_F(NoBusTest, AStalledBusIsCutOffAtTheDeadline) {
    const SilentSocket silent(silentBusPath());
    const QString request = newRequestAccount();

    const ChildResult save =
        probe(Bus::Silent, {QStringLiteral("save"), QStringLiteral("secret"), request});
    EXPECT_EQ(QString::fromUtf8(save.out), noAnswerSave);
    EXPECT_LT(save.elapsed, hangBound);

    // A profile credential may wait long for an unlock prompt, but not for a service
    // that shows none.
    const ChildResult profile =
        probe(Bus::Silent, {QStringLiteral("save"), QStringLiteral("secret"), newProfileAccount()});
    EXPECT_EQ(QString::fromUtf8(profile.out), noAnswerSave);
    EXPECT_LT(profile.elapsed, hangBound);

    const ChildResult answer = askpass(Bus::Silent, request);
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.out, QByteArray());
    EXPECT_EQ(answer.err, QByteArray());
    EXPECT_LT(answer.elapsed, hangBound);
}

// Without this the check above would prove nothing: in the same environment GLib,
// asked plainly for the session bus, does run dbus-launch.
TEST_F(NoBusTest, PlainGLibWouldAutolaunchHere) {
    const ChildResult bus = probe(Bus::NoAddress, {QStringLiteral("bus")});
    EXPECT_EQ(bus.out, "no bus");
    EXPECT_TRUE(autolaunched());
}

} // namespace
