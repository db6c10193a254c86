// gnome-keyring ending while its unlock prompt is open: the call that waits for the
// prompt must fail at once, naming the missing service, instead of waiting out the
// prompt's limit.
#include "tests/credentials/KeyringItems.h"
#include "tests/credentials/TestAccounts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <gio/gio.h>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void reloadBus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        throw std::runtime_error("no session bus");
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReloadConfig", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr)
        throw std::runtime_error("the session bus did not reload its configuration");
    g_variant_unref(reply);
}

// Stands in for gnome-keyring's system prompter, which needs a display nobody has
// here: the session bus starts this script for the prompter's name, and the script
// never takes that name, so a prompt stays open for as long as the script runs.
class PromptThatNeverAnswers {
public:
    PromptThatNeverAnswers()
        : m_script(qEnvironmentVariable("TEST_ROOT") + QStringLiteral("/prompter.sh"))
        , m_started(m_script + QStringLiteral(".pid")) {
        const QByteArray started = QFile::encodeName(m_started);
        writeFile(m_script, "#!/bin/sh\necho $$ > '" + started + ".new'\nmv '" + started +
                                ".new' '" + started +
                                "'\nexec sleep 120 </dev/null >/dev/null 2>&1\n");
        QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The session bus reads these before the system's own service files.
        const QString services =
            qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/dbus-1/services");
        QDir().mkpath(services);
        writeFile(services + QStringLiteral("/org.gnome.keyring.SystemPrompter.service"),
                  "[D-BUS Service]\nName=org.gnome.keyring.SystemPrompter\nExec=" +
                      QFile::encodeName(m_script) + "\n");
        reloadBus();
    }
    ~PromptThatNeverAnswers() {
        if (const std::optional<pid_t> running = pid())
            ::kill(*running, SIGKILL);
    }
    PromptThatNeverAnswers(const PromptThatNeverAnswers&) = delete;
    PromptThatNeverAnswers& operator=(const PromptThatNeverAnswers&) = delete;

    // Waits until the daemon has asked for its prompt, which starts the script.
    bool waitUntilAsked() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!pid() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return pid().has_value();
    }

private:
    std::optional<pid_t> pid() const {
        QFile file(m_started);
        bool number = false;
        const int value =
            file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&number) : 0;
        return number && value > 0 ? std::optional<pid_t>(value) : std::nullopt;
    }

    QString m_script;
    QString m_started;
};

TEST(PromptVanishTest, ADaemonEndingUnderItsUnlockPromptFailsTheSaveAtOnce) {
    const PromptThatNeverAnswers prompter;
    KeyringItems::lockDefaultCollection();
    const pid_t daemon = KeyringItems::daemonPid();
    ASSERT_NE(daemon, 0) << "no gnome-keyring owns the Secret Service name";

    // A profile credential may wait for a person at the unlock prompt.
    auto saved = std::async(std::launch::async, [] {
        return KeyringItems::saveOutcome(QStringLiteral("new"), newProfileAccount());
    });
    ASSERT_TRUE(prompter.waitUntilAsked()) << "the daemon never asked for its unlock prompt";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(KeyringItems::endDaemon(daemon, SIGKILL)) << "the test keyring did not end";
    ASSERT_EQ(saved.wait_for(110s), std::future_status::ready) << "the save still waits";
    EXPECT_EQ(saved.get(), QStringLiteral("无法保存钥匙串凭据：1"));
    // Far below the prompt's own limit of 120 s, far above any store exchange.
    EXPECT_LT(std::chrono::milliseconds(clock.elapsed()), 60s);
}

} // namespace
