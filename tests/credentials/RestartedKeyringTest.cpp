// gnome-keyring restarted in the middle of a session: D-Bus activation brings it
// back with the login collection locked, and nobody can unlock it here. Removing or
// replacing a secret must then fail with its number, never report success.
#include "core/base/Errors.h"
#include "core/credentials/OstrelSecrets.h"
#include "tests/credentials/KeyringItems.h"
#include "tests/credentials/TestAccounts.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <gio/gio.h>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

QString outcome(const QString& secret, const QString& account) {
    try {
        OstrelSecrets::save(secret, account);
    } catch (const ToolError& error) {
        return error.message();
    }
    return QStringLiteral("(saved)");
}

// The pid of whoever owns the Secret Service name on the test's own bus: the daemon
// keyring-session.sh started for this test.
guint32 serviceOwner() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_error_free(error);
        return 0;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr)
        return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return pid;
}

// gnome-keyring's collection files, by path.
std::map<QString, QByteArray> keyringFiles() {
    std::map<QString, QByteArray> files;
    QDirIterator found(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/keyrings"),
                       QDir::Files | QDir::Hidden);
    while (found.hasNext()) {
        QFile file(found.next());
        files[file.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}

TEST(RestartedKeyringTest, RemovalAndReplacementInTheLockedCollectionFailWithTheirNumbers) {
    const QString account = newProfileAccount();
    OstrelSecrets::save(QStringLiteral("before the restart"), account);
    ASSERT_EQ(KeyringItems::paths(account).size(), 1u);

    const std::map<QString, QByteArray> before = keyringFiles();
    ASSERT_FALSE(before.empty()) << "the test keyring keeps no file";

    const guint32 daemon = serviceOwner();
    ASSERT_NE(daemon, 0u) << "no gnome-keyring owns the Secret Service name";
    ASSERT_EQ(::kill(static_cast<pid_t>(daemon), SIGTERM), 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (::kill(static_cast<pid_t>(daemon), 0) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_NE(::kill(static_cast<pid_t>(daemon), 0), 0) << "the test keyring did not end";

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(OstrelSecrets::read(account), std::nullopt) << "the collection is locked now";
    EXPECT_EQ(outcome(QString(), account), QStringLiteral("无法移除钥匙串凭据：3"));
    EXPECT_EQ(outcome(QStringLiteral("after the restart"), account),
              QStringLiteral("无法保存钥匙串凭据：3"));
    // The locked collection hides its items from every search; its file shows that
    // nothing was removed or replaced.
    EXPECT_EQ(keyringFiles(), before);
    // Far above the store's own limits; proves only that no prompt was waited for.
    EXPECT_LT(std::chrono::milliseconds(clock.elapsed()), 60s);
}

} // namespace
